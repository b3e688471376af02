/*
 * Stands in for the sound server with devices, failures and audio that a test sets by hand. The
 * test fills the public fields, starts a take through the AudioHost interface, then reaches the
 * built stream through liveStream to push samples, errors and gaps into the callbacks. These run
 * on the calling thread, with no capture thread behind them. Streams keep a reference to the host,
 * so the host must outlive them.
 */
#pragma once

#include "audio/audio_host.hpp"

#include <map>
#include <stdexcept>

namespace cantora::testing {

// An audio input layer for the cases a real sound server cannot produce: unreadable names, exact
// 16-bit values delivered on demand, failures at chosen steps, a layer that throws.
class FakeAudioHost : public AudioHost {
  public:
    struct Device {
        std::string id;
        std::optional<std::string> name; // nullopt: the name cannot be read
        std::expected<InputConfig, Error> config = InputConfig{2, 48000, SampleFormat::F32};
    };

    class Stream : public InputStream {
      public:
        Stream(FakeAudioHost& host, DataCallback onData, ErrorCallback onError, GapCallback onGap)
            : host_(host), onData_(std::move(onData)), onError_(std::move(onError)),
              onGap_(std::move(onGap)) {
            // Gives the test a non-owning pointer to the stream, valid until the stream is
            // destroyed; the caller of buildInputStream owns it.
            host_.liveStream = this;
        }
        ~Stream() override {
            host_.liveStream = nullptr;
            // Lets a test check that a stream was released, for instance after play failed and
            // startRecording reset it.
            ++host_.releasedStreams;
        }
        std::expected<void, Error> play() override {
            // Looked up at play time, so a test can still set the error after the stream is built.
            if (host_.playError)
                return std::unexpected(*host_.playError);
            return {};
        }
        // std::get throws std::bad_variant_access when the stream was built for the other sample
        // format, so the overload must match the device's configured format.
        void deliver(std::span<const float> samples) { std::get<F32DataCallback>(onData_)(samples); }
        void deliver(std::span<const std::int16_t> samples) { std::get<I16DataCallback>(onData_)(samples); }
        void fail(const Error& error) { onError_(error); }
        void hole(std::uint64_t frames) { onGap_(frames); }

      private:
        FakeAudioHost& host_;
        DataCallback onData_;
        ErrorCallback onError_;
        GapCallback onGap_;
    };

    std::vector<Device> devices;
    std::optional<std::string> defaultId;
    std::optional<Error> enumerateError;
    std::optional<Error> buildError;
    std::optional<Error> playError;
    bool throwOnBuild = false;
    Stream* liveStream = nullptr;
    int releasedStreams = 0;

    std::optional<AudioDevice> defaultInputDevice() override {
        if (!defaultId)
            return std::nullopt;
        // The identifier is not checked against devices: a default that is not listed is still
        // returned, and defaultInputConfig then answers AudioDeviceGone.
        return AudioDevice{*defaultId};
    }
    std::expected<std::vector<AudioDevice>, Error> inputDevices() override {
        if (enumerateError)
            return std::unexpected(*enumerateError);
        std::vector<AudioDevice> list;
        for (const Device& d : devices)
            list.push_back({d.id});
        return list;
    }
    std::expected<std::string, Error> deviceName(const AudioDevice& device) override {
        const Device* d = find(device);
        if (!d || !d->name)
            return std::unexpected(Error{ErrorKind::AudioBackend, {}, "name unreadable"});
        return *d->name;
    }
    std::expected<InputConfig, Error> defaultInputConfig(const AudioDevice& device) override {
        const Device* d = find(device);
        if (!d)
            return std::unexpected(Error{ErrorKind::AudioDeviceGone});
        return d->config;
    }
    std::expected<std::unique_ptr<InputStream>, Error>
    buildInputStream(const AudioDevice& device, const StreamConfig&, DataCallback onData,
                     ErrorCallback onError, GapCallback onGap) override {
        // Recorded before the failures below, so a test can see which device was chosen even when
        // the build fails. throwOnBuild wins over buildError when both are set.
        builtFor = device.id;
        if (throwOnBuild)
            throw std::runtime_error("unexpected fault in the audio layer");
        if (buildError)
            return std::unexpected(*buildError);
        return std::make_unique<Stream>(*this, std::move(onData), std::move(onError), std::move(onGap));
    }

    std::string builtFor;

  private:
    // The pointer leads into devices and holds until that vector changes; with duplicate
    // identifiers the first entry is found.
    const Device* find(const AudioDevice& device) const {
        for (const Device& d : devices)
            if (d.id == device.id)
                return &d;
        return nullptr;
    }
};

} // namespace cantora::testing

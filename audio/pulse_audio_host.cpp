/*
 * Answers questions about capture devices: each query opens its own server session, runs its
 * requests there and lets their callbacks fill local results through the user pointer. The helpers
 * pass raw PulseAudio codes up as int, and the host's methods turn them into the layer's errors,
 * with deviceError for questions about one named source and backendError elsewhere. Descriptions
 * met while listing stay in a map under namesMutex_, so deviceName can answer from it before
 * asking the server. Recording uses none of this and goes straight to PulseInputStream.
 */
#include "audio/pulse_audio_host.hpp"

#include "audio/pulse_deadline.hpp"
#include "audio/pulse_handles.hpp"
#include "audio/pulse_input_stream.hpp"
#include "audio/pulse_session.hpp"

#include <utility>

namespace cantora {

namespace pulse {

Error backendError(int code) {
    // A timeout carries the deadline in whole seconds, "3", in the second field; other codes leave
    // that field empty and put PulseAudio's text in the third.
    if (code == PA_ERR_TIMEOUT)
        return Error{ErrorKind::AudioServerSilent, std::to_string(kServerAnswerDeadline.count())};
    return Error{ErrorKind::AudioBackend, {}, pa_strerror(code)};
}

Error deviceError(int code) {
    // A timeout falls through to backendError, so a silent server is not mistaken for an unplugged
    // device.
    if (code == PA_ERR_NOENTITY || code == PA_ERR_KILLED)
        return Error{ErrorKind::AudioDeviceGone};
    return backendError(code);
}

namespace {

// An owned copy of what the queries need, because PulseAudio's info structures are valid only
// during the callback.
struct SourceEntry {
    std::string name;
    std::optional<std::string> description;
    pa_sample_spec spec{};
};

// Empty both when the request fails and when the server names no default source; the caller treats
// the two alike.
std::optional<std::string> defaultSourceName(Session& session) {
    std::optional<std::string> name;
    auto done = session.run(pa_context_get_server_info(
        session.context(),
        [](pa_context*, const pa_server_info* info, void* out) {
            if (info && info->default_source_name)
                *static_cast<std::optional<std::string>*>(out) = info->default_source_name;
        },
        &name));
    if (!done)
        return std::nullopt;
    return name;
}

std::expected<std::vector<SourceEntry>, int> captureSources(Session& session) {
    std::vector<SourceEntry> sources;
    auto done = session.run(pa_context_get_source_info_list(
        session.context(),
        [](pa_context*, const pa_source_info* info, int eol, void* out) {
            // Monitors are loopbacks of outputs, not audio inputs.
            if (eol != 0 || !info || info->monitor_of_sink != PA_INVALID_INDEX)
                return;
            // A null name becomes an empty string, since a std::string cannot be built from a null
            // pointer.
            SourceEntry entry{info->name ? info->name : "", std::nullopt, info->sample_spec};
            if (info->description)
                entry.description = info->description;
            static_cast<std::vector<SourceEntry>*>(out)->push_back(std::move(entry));
        },
        &sources));
    if (!done)
        return std::unexpected(done.error());
    return sources;
}

// Looks up one source by its exact name. A monitor is refused with PA_ERR_NOENTITY, just as if the
// source did not exist, which keeps this in step with captureSources.
std::expected<SourceEntry, int> sourceByName(Session& session, const std::string& name) {
    struct Result {
        std::optional<SourceEntry> entry;
        bool failed = false;
    } result;
    auto done = session.run(pa_context_get_source_info_by_name(
        session.context(), name.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* out) {
            auto& r = *static_cast<Result*>(out);
            // A negative eol means the server refused the request. It is only noted here, and the
            // reason is read from the context once the request has ended.
            if (eol < 0)
                r.failed = true;
            if (eol != 0 || !info || info->monitor_of_sink != PA_INVALID_INDEX)
                return;
            SourceEntry entry{info->name ? info->name : "", std::nullopt, info->sample_spec};
            if (info->description)
                entry.description = info->description;
            r.entry = std::move(entry);
        },
        &result));
    if (!done)
        return std::unexpected(done.error());
    if (!result.entry)
        return std::unexpected(result.failed ? pa_context_errno(session.context()) : PA_ERR_NOENTITY);
    return std::move(*result.entry);
}

std::optional<SampleFormat> formatOf(pa_sample_format_t format) {
    switch (format) {
    case PA_SAMPLE_U8:
        return SampleFormat::U8;
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
        return SampleFormat::I16;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
        return SampleFormat::I24;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
    // 24-bit samples in 32-bit containers count as I32, by the size they occupy; only the packed
    // three-byte layouts above are I24. Byte order plays no part in the result.
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
        return SampleFormat::I32;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        return SampleFormat::F32;
    default:
        return std::nullopt; // a-law, mu-law: no format of the list
    }
}

} // namespace

} // namespace pulse

// Finds the default by matching the server's default name against the capture sources, both
// fetched over one session. The return type has no room for an error, so a failed request also
// reads as no default device.
std::optional<AudioDevice> PulseAudioHost::defaultInputDevice() {
    auto session = pulse::Session::open();
    if (!session)
        return std::nullopt;
    const auto name = pulse::defaultSourceName(*session);
    if (!name)
        return std::nullopt;
    // A default that is not among the sources (a monitor, or a placeholder name) counts as none.
    auto sources = pulse::captureSources(*session);
    if (!sources)
        return std::nullopt;
    for (const auto& source : *sources) {
        if (source.name == *name) {
            if (source.description) {
                // Only this device's entry is replaced; the names kept from an earlier listing
                // stay usable.
                std::lock_guard lock(namesMutex_);
                descriptions_[source.name] = *source.description;
            }
            return AudioDevice{source.name};
        }
    }
    return std::nullopt;
}

std::expected<std::vector<AudioDevice>, Error> PulseAudioHost::inputDevices() {
    auto session = pulse::Session::open();
    if (!session)
        return std::unexpected(pulse::backendError(session.error()));
    auto sources = pulse::captureSources(*session);
    if (!sources)
        return std::unexpected(pulse::backendError(sources.error()));
    std::vector<AudioDevice> devices;
    // Locked only after the server has answered, so a slow listing does not hold up deviceName.
    std::lock_guard lock(namesMutex_);
    // Starting afresh drops the names of devices that are no longer listed.
    descriptions_.clear();
    for (auto& source : *sources) {
        if (source.description)
            descriptions_[source.name] = *source.description;
        // The name is moved out last, because the map above still needs it as its key.
        devices.push_back({std::move(source.name)});
    }
    return devices;
}

// A remembered description is returned without asking the server, so a device unplugged since the
// last listing still gets its name. One fetched below is not added to the map.
std::expected<std::string, Error> PulseAudioHost::deviceName(const AudioDevice& device) {
    {
        // The inner scope releases the mutex before the session is opened, so no thread waits on
        // it during a round trip.
        std::lock_guard lock(namesMutex_);
        if (auto it = descriptions_.find(device.id); it != descriptions_.end())
            return it->second;
    }
    auto session = pulse::Session::open();
    if (!session)
        return std::unexpected(pulse::backendError(session.error()));
    auto source = pulse::sourceByName(*session, device.id);
    if (!source)
        return std::unexpected(pulse::deviceError(source.error()));
    if (!source->description)
        return std::unexpected(pulse::backendError(PA_ERR_NODATA));
    return *source->description;
}

std::expected<InputConfig, Error> PulseAudioHost::defaultInputConfig(const AudioDevice& device) {
    auto session = pulse::Session::open();
    if (!session)
        return std::unexpected(pulse::backendError(session.error()));
    auto source = pulse::sourceByName(*session, device.id);
    if (!source)
        return std::unexpected(pulse::deviceError(source.error()));
    // The source's own rate and channel count are passed on unchanged and only the format is
    // translated: two channels at 48000 Hz in PA_SAMPLE_S24_32LE give {2, 48000, I32}. An
    // untranslatable format fails the query.
    const auto format = pulse::formatOf(source->spec.format);
    if (!format)
        return std::unexpected(Error{ErrorKind::AudioStreamTypeUnsupported});
    return InputConfig{static_cast<std::uint16_t>(source->spec.channels), source->spec.rate, *format};
}

std::expected<std::unique_ptr<InputStream>, Error>
PulseAudioHost::buildInputStream(const AudioDevice& device, const StreamConfig& config, DataCallback onData,
                                 ErrorCallback onError, GapCallback onGap) {
    return pulse::PulseInputStream::open(device.id, config, std::move(onData), std::move(onError),
                                         std::move(onGap));
}

} // namespace cantora

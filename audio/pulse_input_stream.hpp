#pragma once

#include "audio/audio_host.hpp"
#include "audio/frame_assembler.hpp"
#include "audio/pulse_handles.hpp"

#include <vector>

namespace cantora::pulse {

// A record stream on one source, with a threaded main loop of its own whose thread is the capture
// thread. The stream is opened corked and DONT_MOVE, so a source that goes away fails the stream
// rather than silently moving it to another device. A hole in the record stream is reported as a gap
// of its exact length. Every wait on the server while opening and starting ends at a deadline.
class PulseInputStream : public InputStream {
  public:
    static std::expected<std::unique_ptr<InputStream>, Error> open(const std::string& sourceName,
                                                                   const StreamConfig& config,
                                                                   DataCallback onData, ErrorCallback onError,
                                                                   GapCallback onGap);

    ~PulseInputStream() override;
    std::expected<void, Error> play() override;

  private:
    PulseInputStream(DataCallback onData, ErrorCallback onError, GapCallback onGap, std::size_t frameBytes);
    // Waits on the loop (its lock held) until `done` holds; false when the server's deadline passed.
    template <typename Done> bool waitForServer(Done done);
    std::expected<void, Error> connect(const std::string& sourceName, const StreamConfig& config);

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    void report(const Error& error);
    void deliver(const unsigned char* bytes, std::size_t size);

    DataCallback onData_;
    ErrorCallback onError_;
    GapCallback onGap_;
    std::size_t sampleBytes_;
    bool running_ = false;
    bool reported_ = false;
    FrameAssembler frames_;
    std::vector<float> floatSamples_;
    std::vector<std::int16_t> shortSamples_;

    // Released in reverse order: stream, context, then the loop (which joins the capture thread).
    ThreadedMainloop loop_;
    Context context_;
    Stream stream_;
};

} // namespace cantora::pulse

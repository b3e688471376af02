/*
 * Records from one source on a threaded main loop and hands the samples to the callbacks given to
 * open. connect brings up the loop, the context and a corked stream in that order, and audio flows
 * only once play uncorks it. From then on onRead takes fragments from the server on the loop's
 * thread and passes them through frames_ to deliver, which hands them on as float or 16-bit
 * samples. The loop's lock guards the state shared with that thread: state callbacks signal the
 * loop, and waitForServer then checks its condition again.
 */
#include "audio/pulse_input_stream.hpp"

#include "audio/pulse_deadline.hpp"

#include <algorithm>
#include <cstring>

namespace cantora::pulse {

namespace {

// The layer's default buffer size: fragments of 20 ms keep the tail lost at stop short and the
// callback rate low.
constexpr pa_usec_t kFragmentUsec = 20 * PA_USEC_PER_MSEC;

// The kind of callback the caller supplies decides the sample format of the whole stream.
bool isF32(const DataCallback& callback) {
    return std::holds_alternative<F32DataCallback>(callback);
}

// Holds the threaded main loop's lock for a scope.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

} // namespace

// The condition is tested before the deadline, so an answer that arrives together with the timeout
// still counts. The wait gives up the lock while it sleeps, which is what lets the callbacks run
// and signal. It must not be called from the loop's own thread, which would then wait for itself.
template <typename Done> bool PulseInputStream::waitForServer(Done done) {
    const LoopDeadline deadline(loop_.get(), kServerAnswerDeadline);
    while (!done()) {
        if (deadline.expired())
            return false;
        pa_threaded_mainloop_wait(loop_.get());
    }
    return true;
}

PulseInputStream::PulseInputStream(DataCallback onData, ErrorCallback onError, GapCallback onGap,
                                   std::size_t frameBytes)
    : onData_(std::move(onData)), onError_(std::move(onError)), onGap_(std::move(onGap)),
      sampleBytes_(isF32(onData_) ? sizeof(float) : sizeof(std::int16_t)), frames_(frameBytes) {}

std::expected<std::unique_ptr<InputStream>, Error>
PulseInputStream::open(const std::string& sourceName, const StreamConfig& config, DataCallback onData,
                       ErrorCallback onError, GapCallback onGap) {
    // Taken before onData is moved away below. A frame is one sample for each channel, so stereo
    // float gives 4 * 2 = 8 bytes.
    const std::size_t sampleBytes = isF32(onData) ? sizeof(float) : sizeof(std::int16_t);
    std::unique_ptr<PulseInputStream> stream(new PulseInputStream(
        std::move(onData), std::move(onError), std::move(onGap), sampleBytes * config.channels));
    // On failure the destructor releases whatever connect had already created.
    if (auto connected = stream->connect(sourceName, config); !connected)
        return std::unexpected(connected.error());
    return stream;
}

std::expected<void, Error> PulseInputStream::connect(const std::string& sourceName,
                                                     const StreamConfig& config) {
    // Checked before the count is narrowed to eight bits for the sample spec, where 258 channels
    // would otherwise turn into 2.
    if (config.channels == 0 || config.channels > PA_CHANNELS_MAX)
        return std::unexpected(Error{ErrorKind::AudioStreamConfigUnsupported});
    loop_.reset(pa_threaded_mainloop_new());
    if (!loop_)
        return std::unexpected(backendError(PA_ERR_INTERNAL));
    pa_threaded_mainloop_set_name(loop_.get(), "cantora-capture");
    context_.reset(pa_context_new(pa_threaded_mainloop_get_api(loop_.get()), kClientName));
    if (!context_)
        return std::unexpected(backendError(PA_ERR_INTERNAL));
    // Set before connecting, so no state change goes unseen. No lock is needed yet, because the
    // loop's thread starts only further down.
    pa_context_set_state_callback(context_.get(), &PulseInputStream::onContextState, this);
    if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::unexpected(backendError(pa_context_errno(context_.get())));
    if (pa_threaded_mainloop_start(loop_.get()) < 0)
        return std::unexpected(backendError(PA_ERR_INTERNAL));

    // The loop's thread is running now, so the context and stream may be touched only under this
    // lock.
    LoopLock lock(loop_.get());
    // Settled means ready or failed; the state is read again below to tell the two apart.
    const bool contextSettled = waitForServer([&] {
        const pa_context_state_t state = pa_context_get_state(context_.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!contextSettled)
        return std::unexpected(backendError(PA_ERR_TIMEOUT));
    if (pa_context_get_state(context_.get()) != PA_CONTEXT_READY)
        return std::unexpected(backendError(pa_context_errno(context_.get())));

    // Native byte order lets deliver copy the bytes straight into floats or shorts; the server
    // converts from the source's own format.
    const pa_sample_spec spec{isF32(onData_) ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE, config.sampleRate,
                              static_cast<std::uint8_t>(config.channels)};
    if (!pa_sample_spec_valid(&spec))
        return std::unexpected(Error{ErrorKind::AudioStreamConfigUnsupported});
    stream_.reset(pa_stream_new(context_.get(), "Cantora Studio take", &spec, nullptr));
    if (!stream_)
        return std::unexpected(backendError(pa_context_errno(context_.get())));
    pa_stream_set_state_callback(stream_.get(), &PulseInputStream::onStreamState, this);
    pa_stream_set_read_callback(stream_.get(), &PulseInputStream::onRead, this);

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // At 48000 Hz in stereo float, 20 ms are 960 frames of 8 bytes, so 7680 bytes. The fields set
    // to -1 ask for the server's defaults.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    // Channels keep the device's order (mapped by index, never remixed by name).
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_MOVE | PA_STREAM_NO_REMAP_CHANNELS);
    if (pa_stream_connect_record(stream_.get(), sourceName.c_str(), &attr, flags) < 0)
        return std::unexpected(deviceError(pa_context_errno(context_.get())));
    const bool streamSettled = waitForServer([&] {
        const pa_stream_state_t state = pa_stream_get_state(stream_.get());
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!streamSettled)
        return std::unexpected(backendError(PA_ERR_TIMEOUT));
    if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY)
        return std::unexpected(deviceError(pa_context_errno(context_.get())));
    // Set only after everything has succeeded: until then connect returns the failure itself, and
    // report must not pass it to onError_ as well.
    running_ = true;
    return {};
}

// Must not run inside one of the stream's callbacks, since the loop's thread would have to join
// itself. loop_ is null when connect gave up before creating it.
PulseInputStream::~PulseInputStream() {
    if (!loop_)
        return;
    {
        // Under the loop's lock no callback is running; once the handles are released none can start.
        LoopLock lock(loop_.get());
        // The stream goes first because it belongs to the context.
        stream_.reset();
        context_.reset();
    }
    // Called with the lock released: the loop's thread needs that lock to finish, so holding it
    // here would deadlock.
    pa_threaded_mainloop_stop(loop_.get()); // joins the capture thread
    loop_.reset();
}

// Uncorks the stream and waits for the server's confirmation. The source may have vanished since
// open, so the stream's state is checked first.
std::expected<void, Error> PulseInputStream::play() {
    LoopLock lock(loop_.get());
    if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY)
        return std::unexpected(Error{ErrorKind::AudioStreamDeviceGone});
    // The callback captures nothing and gets one pointer, so the loop to signal travels along with
    // the result.
    struct Outcome {
        pa_threaded_mainloop* loop;
        bool done = false;
        bool success = false;
    } outcome{loop_.get()};
    Operation operation(pa_stream_cork(
        stream_.get(), 0,
        [](pa_stream*, int success, void* data) {
            auto& o = *static_cast<Outcome*>(data);
            o.done = true;
            o.success = success != 0;
            pa_threaded_mainloop_signal(o.loop, 0);
        },
        &outcome));
    if (!operation)
        return std::unexpected(backendError(pa_context_errno(context_.get())));
    // The operation's state is watched too, because an operation cancelled by a failing stream
    // ends without calling its callback.
    const bool answered = waitForServer(
        [&] { return outcome.done || pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; });
    if (!answered) {
        // The callback writes to outcome on this stack frame, so it must be called off before
        // returning.
        pa_operation_cancel(operation.get());
        return std::unexpected(backendError(PA_ERR_TIMEOUT));
    }
    if (outcome.success)
        return {};
    const int code = pa_context_errno(context_.get());
    if (code == PA_ERR_NOENTITY || code == PA_ERR_KILLED ||
        !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_.get())))
        return std::unexpected(Error{ErrorKind::AudioStreamDeviceGone});
    return std::unexpected(backendError(code));
}

// Reached from the state callbacks. onError_ therefore runs on the loop's thread and must neither
// destroy the stream nor call play, as both take the loop's lock.
void PulseInputStream::report(const Error& error) {
    // One stream failure shows up on both the stream and the connection: report it once.
    if (!running_ || reported_)
        return;
    reported_ = true;
    if (onError_)
        onError_(error);
}

void PulseInputStream::onContextState(pa_context* context, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        self->report(backendError(pa_context_errno(context)));
    // Good states are signalled as well, since connect is waiting for the ready one.
    pa_threaded_mainloop_signal(self->loop_.get(), 0);
}

void PulseInputStream::onStreamState(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    // Goes through deviceError, so a killed or missing source is reported as a device that is
    // gone, while the connection's failures above stay backend errors.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        self->report(deviceError(pa_context_errno(self->context_.get())));
    pa_threaded_mainloop_signal(self->loop_.get(), 0);
}

void PulseInputStream::onRead(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    // Several fragments may be queued by the time this runs, so it drains them all.
    while (pa_stream_readable_size(stream) > 0) {
        const void* bytes = nullptr;
        std::size_t size = 0;
        // Size 0 means nothing is buffered, and then pa_stream_drop must not be called, hence the
        // exit before it. A null pointer with a nonzero size is a hole instead.
        if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0)
            break;
        const auto frames = [self](const unsigned char* whole, std::size_t wholeSize) {
            self->deliver(whole, wholeSize);
        };
        if (bytes) {
            self->frames_.data(static_cast<const unsigned char*>(bytes), size, frames);
        } else {
            // Time passed without samples: its length is kept as silence.
            self->frames_.hole(size, frames, [self](std::uint64_t count) {
                if (self->onGap_)
                    self->onGap_(count);
            });
        }
        // Needed after data and holes alike to move on to the next fragment. The peeked memory is
        // valid only until this call, so the samples must have been copied by now.
        pa_stream_drop(stream);
    }
}

// Counts samples across all channels, not frames: 7680 bytes of stereo float are 1920 samples, or
// 960 frames.
void PulseInputStream::deliver(const unsigned char* bytes, std::size_t size) {
    // Copied into typed buffers: the server's memory carries no alignment promise.
    const std::size_t count = size / sampleBytes_;
    if (auto* f32 = std::get_if<F32DataCallback>(&onData_)) {
        // The buffers are members so that their capacity is reused from call to call. The next
        // delivery overwrites them, so a callback must copy what it wants to keep.
        floatSamples_.resize(count);
        std::memcpy(floatSamples_.data(), bytes, count * sizeof(float));
        (*f32)(floatSamples_);
    } else if (auto* i16 = std::get_if<I16DataCallback>(&onData_)) {
        shortSamples_.resize(count);
        std::memcpy(shortSamples_.data(), bytes, count * sizeof(std::int16_t));
        (*i16)(shortSamples_);
    }
}

} // namespace cantora::pulse

/*
 * Turns the state of the running take and the list of recovered takes into JSON for the page. The
 * recording lock is held just long enough to copy what identifies the active take; counters,
 * format and peaks are then read from the take itself. Without an active take the answer has the
 * same keys with empty values, so a reader meets one shape.
 */
#include "audio/take_status.hpp"

#include "common/utf8.hpp"

#include <cmath>
#include <mutex>

namespace cantora {

using Json = nlohmann::ordered_json;

std::optional<double> peakDbfs(float peak) {
    // Written as a negation so that NaN is turned away along with zero and negative peaks, none of
    // which has a usable logarithm.
    if (!(peak > 0.0f))
        return std::nullopt;
    // Scaling by 100 around the rounding keeps two decimals: a peak of 0.5 gives -6.0206, then
    // -602 after rounding, then -6.02.
    return std::round(20.0 * std::log10(static_cast<double>(peak)) * 100.0) / 100.0;
}

namespace {

Json idleStatus() {
    return Json{{"recording", false},        {"takeId", nullptr},
                {"path", nullptr},           {"seconds", 0},
                {"sampleRate", nullptr},     {"channels", nullptr},
                {"peakDbfs", Json::array()}, {"clipped", false},
                {"framesFilled", 0},         {"framesDropped", 0},
                {"lastError", nullptr},      {"lastErrorSource", nullptr}};
}

} // namespace

Json nativeRecordingStatus(StudioState& state) {
    // Shared ownership keeps the take alive if a stop empties the slot after the lock is released.
    std::shared_ptr<RunningTake> take;
    std::string path;
    std::string takeId;
    {
        std::lock_guard lock(state.recording.mutex);
        if (!state.recording.active)
            return idleStatus();
        take = state.recording.active->take;
        path = utf8::lossy(state.recording.active->path.native());
        takeId = state.recording.active->takeId;
    }
    // Read once and reused below, because each reading starts a new peak window.
    const TakeProgress progress = take->progress();
    const TakeFormat format = take->format();
    Json peaks = Json::array();
    for (float peak : progress.peaks) {
        const auto db = peakDbfs(peak);
        // A silent channel becomes null rather than being left out, so positions in the array
        // still match the channels.
        peaks.push_back(db ? Json(*db) : Json(nullptr));
    }
    // The cast keeps the fraction: 72000 frames at 48000 Hz are 1.5 seconds.
    const double seconds =
        format.sampleRate == 0 ? 0.0 : static_cast<double>(progress.framesWritten) / format.sampleRate;
    Json lastError = nullptr;
    Json lastErrorSource = nullptr;
    if (progress.lastError) {
        lastError = progress.lastError->text;
        lastErrorSource = progress.lastError->source == CaptureErrorSource::Input ? "input" : "disk";
    }
    return Json{{"recording", true},
                {"takeId", takeId},
                {"path", path},
                {"seconds", seconds},
                {"sampleRate", format.sampleRate},
                {"channels", format.channels},
                {"peakDbfs", std::move(peaks)},
                {"clipped", progress.clipped},
                {"framesFilled", progress.framesFilled},
                {"framesDropped", progress.framesDropped},
                {"lastError", std::move(lastError)},
                {"lastErrorSource", std::move(lastErrorSource)}};
}

Json recoveredTakesJson(const StudioState& state) {
    Json list = Json::array();
    for (const KnownTake& take : state.takes.withOrigin(TakeOrigin::Recovered))
        list.push_back({{"takeId", take.id},
                        {"fileName", utf8::lossy(take.path.filename().native())},
                        {"path", utf8::lossy(take.path.native())},
                        {"seconds", take.seconds}});
    return list;
}

} // namespace cantora

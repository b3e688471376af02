#pragma once

#include "audio/audio_host.hpp"
#include "audio/running_take.hpp"
#include "audio/take_registry.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cantora {

// The running take: from a successful start to the next stop.
struct ActiveRecording {
    std::shared_ptr<RunningTake> take;
    std::filesystem::path path;          // exactly as the file was created
    std::string takeId;                  // the take's identifier in the registry
    std::string inputName;               // the input as the inputs list names it ("" when unknown)
    std::unique_ptr<InputStream> stream; // declared last so it is released first
};

// The recording lock and the take it guards. The lock is poisoned, for good, when an exception leaves
// a command while the command holds it.
struct RecordingSlot {
    std::mutex mutex;
    bool poisoned = false;
    std::optional<ActiveRecording> active;
};

// The one shared native state record, created empty at start-up and handed to the take commands.
struct StudioState {
    RecordingSlot recording;
    // Every take this run recorded or recovered, by the identifier the page names it with.
    TakeRegistry takes;
    // How each take's pipeline runs (test builds may ask for a lead of silence).
    RunningTakeOptions takeOptions;
};

} // namespace cantora

#pragma once

#include "audio/audio_host.hpp"
#include "audio/take_writer.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace cantora {

// The running take: from a successful start to the next stop.
struct ActiveRecording {
    std::shared_ptr<SharedWavWriter> writer;
    std::filesystem::path path;          // exactly as the file was created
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
};

} // namespace cantora

#pragma once

#include <filesystem>
#include <optional>

namespace cantora::shell {

// Asks the performer for a recording to import (WAV, FLAC, Ogg, MP3) with the desktop's file chooser,
// over the main window, and waits for the answer. Nothing when the performer cancels.
std::optional<std::filesystem::path> chooseRecordingFile();

} // namespace cantora::shell

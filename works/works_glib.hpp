#pragma once

#include "common/error.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The desktop's side of works, through GLib and GIO: where works live, the trash, the file manager.
namespace cantora::works {

// The XDG music folder (or ~/Music when none is set), then "Cantora Studio".
std::filesystem::path worksRoot();

// Where the last open work is remembered: $XDG_STATE_HOME/cantora-studio/last-work.
std::filesystem::path lastWorkFile();

// The title in Unicode normalisation form C, so one title always gives one folder name.
std::string normalizedTitle(std::string_view title);

// Moves the folder to the desktop's trash (never deletes it). Errors: GIO's text.
std::expected<void, Error> moveToTrash(const std::filesystem::path& folder);

// Shows the folder in the file manager. Errors: GIO's text.
std::expected<void, Error> showFolder(const std::filesystem::path& folder);

} // namespace cantora::works

#pragma once

#include "audio/studio_state.hpp"
#include "shell/bridge/command_dispatcher.hpp"
#include "shell/work_reports.hpp"

namespace cantora::shell {

// The native commands, one registration each with the lane it runs in, wired to the modules that
// implement them. `state` and `reports` outlive the commands' workers.
CommandRegistry makeCommandRegistry(StudioState& state, WorkReports& reports);

} // namespace cantora::shell

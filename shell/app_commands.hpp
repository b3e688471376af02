#pragma once

#include "shell/bridge/command_dispatcher.hpp"
#include "shell/work_commands.hpp"

#include <memory>

namespace cantora::shell {

// The native commands, one registration each, wired to the modules that implement them; the work
// commands share the window's open work.
CommandRegistry makeCommandRegistry(std::shared_ptr<WorksContext> works);

} // namespace cantora::shell

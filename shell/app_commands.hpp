#pragma once

#include "shell/command_dispatcher.hpp"

namespace cantora::shell {

// The bodies of the native commands, wired to the modules that implement them.
CommandHandlers makeCommandHandlers();

} // namespace cantora::shell

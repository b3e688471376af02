#pragma once

#include "shell/bridge/command_dispatcher.hpp"

namespace cantora::shell {

// The native commands, one registration each, wired to the modules that implement them.
CommandRegistry makeCommandRegistry();

} // namespace cantora::shell

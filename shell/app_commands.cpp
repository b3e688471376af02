#include "shell/app_commands.hpp"

#include "runtimes/runtime_probe.hpp"

namespace cantora::shell {

CommandHandlers makeCommandHandlers() {
    CommandHandlers handlers;
    handlers.checkCpuAiRuntimes = []() -> CommandOutcome {
        return runtimes::to_json(runtimes::check_cpu_ai_runtimes());
    };
    return handlers;
}

} // namespace cantora::shell

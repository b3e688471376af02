// Argument binding of the command dispatcher. The first input byte picks a command, the rest is the
// argument text. Command bodies are stand-ins that check what binding gave them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/command_dispatcher.hpp"

namespace {

using cantora::CommandOutcome;
using cantora::Lane;

cantora::CommandRegistry standIns() {
    using cantora::CommandArgs;
    cantora::CommandRegistry r;
    r.add("list_audio_inputs", Lane::Serial,
          [](const CommandArgs&) -> CommandOutcome { return nlohmann::ordered_json::array(); });
    r.add("start_native_recording", Lane::Serial, [](const CommandArgs& args) -> CommandOutcome {
        auto deviceName = args.optionalString("deviceName");
        if (!deviceName)
            return std::unexpected(deviceName.error());
        // Device names come back as the answer: bytes that are not UTF-8 must be replaced, not fatal.
        return nlohmann::ordered_json(deviceName->value_or("default"));
    });
    r.add("stop_native_recording", Lane::Serial, [](const CommandArgs&) -> CommandOutcome {
        return std::unexpected(std::string{"No active recording"});
    });
    r.add("check_cpu_ai_runtimes", Lane::Main,
          [](const CommandArgs&) -> CommandOutcome { return nlohmann::ordered_json::object(); });
    // A command that reads its whole argument object, as the archive package does.
    r.add("export_archive_package", Lane::Own, [](const CommandArgs& args) -> CommandOutcome {
        auto object = args.object("folderName");
        if (!object)
            return std::unexpected(object.error());
        return nlohmann::ordered_json(object->size());
    });
    return r;
}

constexpr std::string_view kCommands[] = {"start_native_recording", "list_audio_inputs",
                                          "stop_native_recording",  "check_cpu_ai_runtimes",
                                          "export_archive_package", "no_such_command"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const cantora::CommandDispatcher dispatcher(standIns());
    if (size == 0)
        return 0;
    const std::string_view command = kCommands[data[0] % std::size(kCommands)];
    const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
    const cantora::CommandAnswer answer = dispatcher.dispatch(command, args);
    if (answer.ok && !nlohmann::json::accept(answer.text))
        std::abort();
    return 0;
}

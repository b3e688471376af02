#include "shell/bridge_call.hpp"

#include <nlohmann/json.hpp>

namespace cantora::bridge {

std::expected<BridgeCall, std::string> parseBridgeCall(std::string_view text) {
    const nlohmann::json call = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (call.is_discarded())
        return std::unexpected(std::string{"Invalid bridge call: not JSON text"});
    if (!call.is_object())
        return std::unexpected(std::string{"Invalid bridge call: not an object"});
    const auto command = call.find("command");
    if (command == call.end() || !command->is_string())
        return std::unexpected(std::string{"Invalid bridge call: no command name"});
    const auto args = call.find("args");
    return BridgeCall{command->get<std::string>(),
                      args == call.end()
                          ? std::string{"{}"}
                          : args->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

} // namespace cantora::bridge

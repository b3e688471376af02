#include "shell/bridge/bridge_call.hpp"

#include <nlohmann/json.hpp>

namespace cantora::bridge {

namespace {

// The deepest nesting of arrays and objects in `text`, brackets inside strings not counted. Stops
// counting once `limit` is exceeded. Malformed text is left for the parser to refuse.
std::size_t nestingDepth(std::string_view text, std::size_t limit) noexcept {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::expected<BridgeCall, Error> parseBridgeCall(std::string_view text) {
    if (text.size() > maxCallBytes)
        return std::unexpected(Error{ErrorKind::BridgeTooLarge});
    if (nestingDepth(text, maxCallDepth) > maxCallDepth)
        return std::unexpected(Error{ErrorKind::BridgeTooDeep});
    const nlohmann::json call = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (call.is_discarded())
        return std::unexpected(Error{ErrorKind::BridgeNotJson});
    if (!call.is_object())
        return std::unexpected(Error{ErrorKind::BridgeNotObject});
    const auto command = call.find("command");
    if (command == call.end() || !command->is_string())
        return std::unexpected(Error{ErrorKind::BridgeNoCommand});
    const auto args = call.find("args");
    return BridgeCall{command->get<std::string>(),
                      args == call.end()
                          ? std::string{"{}"}
                          : args->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

} // namespace cantora::bridge

#pragma once

#include <expected>
#include <string>
#include <string_view>

// One call as the bridge relay posts it to the native side: the JSON text {"command": …, "args": …}.
namespace cantora::bridge {

struct BridgeCall {
    std::string command;
    std::string argsJson; // the argument value as compact JSON text ("{}" when absent)
};

// Reads a posted call. Fails with "Invalid bridge call: " + the reason when the text is not a JSON
// object with a string "command".
std::expected<BridgeCall, std::string> parseBridgeCall(std::string_view text);

} // namespace cantora::bridge

// Posted bridge calls: the size and depth checks and the JSON reading behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/bridge_call.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto call = cantora::bridge::parseBridgeCall(text);
    if (!call)
        return 0;
    // What the parser hands on must itself be JSON text the dispatcher can read.
    if (!nlohmann::json::accept(call->argsJson))
        std::abort();
    return 0;
}

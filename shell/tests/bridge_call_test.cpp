#include "shell/bridge_call.hpp"

#include <gtest/gtest.h>

namespace {

using cantora::bridge::parseBridgeCall;

TEST(BridgeCall, ReadsCommandAndArguments) {
    const auto call =
        parseBridgeCall(R"({"command":"start_native_recording","args":{"deviceName":"Mic 1","n":[1,2]}})");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, "start_native_recording");
    EXPECT_EQ(call->argsJson, R"({"deviceName":"Mic 1","n":[1,2]})");

    // Names pass unchanged (the dispatcher matches them exactly); absent args are an empty object,
    // other values pass through for the dispatcher to treat as "no arguments".
    const auto plain = parseBridgeCall(R"({"command":" List_Audio_Inputs "})");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->command, " List_Audio_Inputs ");
    EXPECT_EQ(plain->argsJson, "{}");
    EXPECT_EQ(parseBridgeCall(R"({"command":"x","args":5})")->argsJson, "5");
}

TEST(BridgeCall, RefusesMalformedCalls) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Invalid bridge call: not JSON text"},
        {"{\"command\":", "Invalid bridge call: not JSON text"},
        {R"({"command":"\ud800"})", "Invalid bridge call: not JSON text"},
        {"[\"check_cpu_ai_runtimes\"]", "Invalid bridge call: not an object"},
        {R"({"args":{}})", "Invalid bridge call: no command name"},
        {R"({"command":7})", "Invalid bridge call: no command name"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto call = parseBridgeCall(text);
        ASSERT_FALSE(call.has_value());
        EXPECT_EQ(call.error(), error);
    }
}

} // namespace

#include "shell/bridge/bridge_call.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using cantora::bridge::parseBridgeCall;

TEST(BridgeCall, ReadsCommandAndArguments) {
    const auto call =
        parseBridgeCall(R"({"command":"start_native_recording","args":{"deviceName":"Mic 1","n":[1,2]}})");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, "start_native_recording");
    EXPECT_EQ(call->argsJson, R"({"deviceName":"Mic 1","n":[1,2]})");

    // Names pass unchanged (the dispatcher matches them exactly); absent args are an empty object,
    // other values pass through for the dispatcher to refuse when it binds them.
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
        EXPECT_EQ(errorText(call.error()), error);
    }
}

// A call nested `levels` deep in all, the call object being the first level.
std::string nestedCall(std::size_t levels, std::string_view open, std::string_view close) {
    std::string text = R"({"command":"x","args":)";
    for (std::size_t i = 1; i < levels; ++i)
        text += open;
    text += "0";
    for (std::size_t i = 1; i < levels; ++i)
        text += close;
    return text + "}";
}

TEST(BridgeCall, RefusesDeepNestingBeforeParsing) {
    using cantora::bridge::maxCallDepth;
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{R"({"a":)", "}"}}) {
        SCOPED_TRACE(open);
        EXPECT_TRUE(parseBridgeCall(nestedCall(maxCallDepth, open, close)).has_value());
        const auto deeper = parseBridgeCall(nestedCall(maxCallDepth + 1, open, close));
        ASSERT_FALSE(deeper.has_value());
        EXPECT_EQ(errorText(deeper.error()), "Invalid bridge call: nested deeper than 64 levels");
    }
    // Brackets inside strings, escaped quotes included, are text and do not count.
    const std::string inString = R"({"command":"x","args":{"t":"\"[[[[)" + std::string(200, '[') + R"("}})";
    const auto call = parseBridgeCall(inString);
    ASSERT_TRUE(call.has_value());
    // A huge unclosed run is refused by the depth check, not by a parser that recursed into it.
    const auto unclosed = parseBridgeCall(std::string(1'000'000, '['));
    ASSERT_FALSE(unclosed.has_value());
    EXPECT_EQ(errorText(unclosed.error()), "Invalid bridge call: nested deeper than 64 levels");
}

TEST(BridgeCall, RefusesMessagesLargerThanTheCap) {
    using cantora::bridge::maxCallBytes;
    const std::string head = R"({"command":"x","args":{"file":")";
    const std::string tail = R"("}})";
    const std::string atCap = head + std::string(maxCallBytes - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(atCap.size(), maxCallBytes);
    const auto fits = parseBridgeCall(atCap);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->argsJson.size(), maxCallBytes - head.size() - tail.size() + 11);

    const auto over = parseBridgeCall(atCap + " ");
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(errorText(over.error()), "Invalid bridge call: larger than 8 MiB");
}

} // namespace

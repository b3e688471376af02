#include "shell/bridge/command_dispatcher.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace cantora {
namespace {

using Json = nlohmann::ordered_json;

// Records every command body that ran and what it received.
struct Calls {
    std::vector<std::string> ran;
    std::optional<std::string> deviceName;
};

CommandRegistry recordingRegistry(Calls& calls) {
    CommandRegistry r;
    r.add("list_audio_inputs", Lane::Serial, [&calls](const CommandArgs&) -> CommandOutcome {
        calls.ran.push_back("list_audio_inputs");
        return Json::array({Json{{"name", "Built-in Mic"}, {"isDefault", true}},
                            Json{{"name", "USB"}, {"isDefault", false}}});
    });
    r.add("start_native_recording", Lane::Serial, [&calls](const CommandArgs& args) -> CommandOutcome {
        auto deviceName = args.optionalString("deviceName");
        if (!deviceName)
            return std::unexpected(deviceName.error());
        calls.ran.push_back("start_native_recording");
        calls.deviceName = std::move(*deviceName);
        return Json("/tmp/cantora-take-1.wav");
    });
    r.add("stop_native_recording", Lane::Serial, [&calls](const CommandArgs&) -> CommandOutcome {
        calls.ran.push_back("stop_native_recording");
        return std::unexpected(std::string("No active recording"));
    });
    r.add("check_cpu_ai_runtimes", Lane::Main, [&calls](const CommandArgs&) -> CommandOutcome {
        calls.ran.push_back("check_cpu_ai_runtimes");
        return Json{{"basicPitchAvailable", false}, {"openFretAvailable", true}};
    });
    return r;
}

struct Case {
    std::string_view command;
    std::string_view args;
    bool ok;
    std::string text;
    std::vector<std::string> ran;
    std::optional<std::string> deviceName = std::nullopt;
};

TEST(CommandDispatcher, BindsArgumentsAndEncodesAnswers) {
    const std::vector<Case> cases = {
        {"list_audio_inputs",
         "{}",
         true,
         R"([{"name":"Built-in Mic","isDefault":true},{"name":"USB","isDefault":false}])",
         {"list_audio_inputs"}},
        {"check_cpu_ai_runtimes",
         "{}",
         true,
         R"({"basicPitchAvailable":false,"openFretAvailable":true})",
         {"check_cpu_ai_runtimes"}},
        // deviceName: absent and null both mean "no device named".
        {"start_native_recording", "{}", true, R"("/tmp/cantora-take-1.wav")", {"start_native_recording"}},
        {"start_native_recording",
         R"({"deviceName":null})",
         true,
         R"("/tmp/cantora-take-1.wav")",
         {"start_native_recording"}},
        // Arguments that are not an object fail binding; the body does not run.
        {"start_native_recording",
         "[\"USB\"]",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must be object, but is array",
         {}},
        {"start_native_recording",
         "\"USB\"",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must be object, but is string",
         {}},
        {"start_native_recording",
         "null",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must be object, but is null",
         {}},
        {"start_native_recording",
         "not json",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.parse_error.101] "
         "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: "
         "'no'",
         {}},
        // Commands that bind nothing do not read their arguments.
        {"check_cpu_ai_runtimes",
         "7",
         true,
         R"({"basicPitchAvailable":false,"openFretAvailable":true})",
         {"check_cpu_ai_runtimes"}},
        // A string passes unchanged, blanks included; extra members are ignored.
        {"start_native_recording",
         R"({"deviceName":"  USB Mic ","gain":3})",
         true,
         R"("/tmp/cantora-take-1.wav")",
         {"start_native_recording"},
         "  USB Mic "},
        {"start_native_recording",
         R"({"deviceName":""})",
         true,
         R"("/tmp/cantora-take-1.wav")",
         {"start_native_recording"},
         ""},
        // Any other type fails binding and the body does not run.
        {"start_native_recording",
         R"({"deviceName":42})",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must "
         "be string, but is number",
         {}},
        {"start_native_recording",
         R"({"deviceName":{"id":1}})",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must "
         "be string, but is object",
         {}},
        {"start_native_recording",
         R"({"deviceName":false})",
         false,
         "invalid args `deviceName` for command `start_native_recording`: [json.exception.type_error.302] "
         "type must "
         "be string, but is boolean",
         {}},
        // A command's own error text passes unchanged; extra members are ignored.
        {"stop_native_recording",
         R"({"deviceName":"USB"})",
         false,
         "No active recording",
         {"stop_native_recording"}},
        // Names match whole, byte for byte.
        {"Start_native_recording", "{}", false, "Command Start_native_recording not found", {}},
        {" list_audio_inputs", "{}", false, "Command  list_audio_inputs not found", {}},
        {"list_audio_inputs ", "{}", false, "Command list_audio_inputs  not found", {}},
        {"list_audio", "{}", false, "Command list_audio not found", {}},
        {"", "{}", false, "Command  not found", {}},
        {"plugin:window|set_title", "{}", false, "Command plugin:window|set_title not found", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
        Calls calls;
        const CommandDispatcher dispatcher(recordingRegistry(calls));
        const CommandAnswer answer = dispatcher.dispatch(c.command, c.args);
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(calls.ran, c.ran);
        EXPECT_EQ(calls.deviceName, c.deviceName);
    }
}

TEST(CommandDispatcher, UnregisteredCommandIsNotFoundAndANameRegistersOnce) {
    const CommandDispatcher dispatcher(CommandRegistry{});
    for (const auto* name :
         {"list_audio_inputs", "start_native_recording", "stop_native_recording", "check_cpu_ai_runtimes"}) {
        const CommandAnswer answer = dispatcher.dispatch(name, "{}");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, std::string("Command ") + name + " not found");
    }

    CommandRegistry registry;
    EXPECT_TRUE(registry.add("native_recording_status", Lane::Main, [](const CommandArgs&) -> CommandOutcome {
        return Json{{"recording", false}};
    }));
    EXPECT_FALSE(registry.add("native_recording_status", Lane::Serial,
                              [](const CommandArgs&) -> CommandOutcome { return Json("second"); }));
    const CommandDispatcher registered(std::move(registry));
    const CommandAnswer answer = registered.dispatch("native_recording_status", "{}");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, R"({"recording":false})");
}

TEST(CommandDispatcher, ExceptionsBecomeErrorTexts) {
    CommandRegistry registry;
    registry.add("list_audio_inputs", Lane::Serial, [](const CommandArgs&) -> CommandOutcome {
        throw std::runtime_error("device layer exploded");
    });
    registry.add("check_cpu_ai_runtimes", Lane::Main, [](const CommandArgs&) -> CommandOutcome { throw 42; });
    const CommandDispatcher dispatcher(std::move(registry));

    const CommandAnswer thrown = dispatcher.dispatch("list_audio_inputs", "{}");
    EXPECT_FALSE(thrown.ok);
    EXPECT_EQ(thrown.text, "device layer exploded");

    const CommandAnswer odd = dispatcher.dispatch("check_cpu_ai_runtimes", "{}");
    EXPECT_FALSE(odd.ok);
    EXPECT_EQ(odd.text, "Command check_cpu_ai_runtimes failed");
}

TEST(CommandDispatcher, InvalidUtf8InAnswerIsReplacedNotFatal) {
    CommandRegistry registry;
    registry.add("list_audio_inputs", Lane::Serial, [](const CommandArgs&) -> CommandOutcome {
        return Json::array({Json{{"name", std::string("Mic \xFF\xFE")}, {"isDefault", true}}});
    });
    const CommandDispatcher dispatcher(std::move(registry));
    const CommandAnswer answer = dispatcher.dispatch("list_audio_inputs", "{}");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "[{\"name\":\"Mic \xEF\xBF\xBD\xEF\xBF\xBD\",\"isDefault\":true}]");
}

} // namespace
} // namespace cantora

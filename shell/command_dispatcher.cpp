#include "shell/command_dispatcher.hpp"

#include <exception>
#include <utility>

namespace cantora {

namespace {

using Json = nlohmann::ordered_json;

std::string bindingError(std::string_view key, std::string_view command, std::string_view description) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(description);
}

// The argument object of a command that binds `key`. Arguments that are not a JSON object fail
// binding with the decoder's description, rather than being read as if every key were absent.
std::expected<Json, std::string> parseArgs(std::string_view argsJson, std::string_view key,
                                           std::string_view command) {
    Json args;
    try {
        args = Json::parse(argsJson);
    } catch (const Json::exception& e) {
        return std::unexpected(bindingError(key, command, e.what()));
    }
    if (!args.is_object()) {
        const auto mismatch = Json::type_error::create(
            302, "type must be object, but is " + std::string(args.type_name()), &args);
        return std::unexpected(bindingError(key, command, mismatch.what()));
    }
    return args;
}

std::expected<std::optional<std::string>, std::string>
bindOptionalString(const Json& args, std::string_view key, std::string_view command) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return std::nullopt;
    }
    try {
        return found->get<std::string>();
    } catch (const Json::exception& e) {
        return std::unexpected(bindingError(key, command, e.what()));
    }
}

CommandAnswer encode(const CommandOutcome& outcome) {
    if (!outcome) {
        return {false, outcome.error()};
    }
    // Device names and paths may carry bytes that are not UTF-8; replace them rather than fail.
    return {true, outcome->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

CommandAnswer notFound(std::string_view command) {
    return {false, "Command " + std::string(command) + " not found"};
}

} // namespace

CommandDispatcher::CommandDispatcher(StudioState& state, CommandHandlers handlers)
    : state_(state), handlers_(std::move(handlers)) {}

CommandAnswer CommandDispatcher::dispatch(std::string_view command,
                                          std::string_view argsJson) const noexcept {
    try {
        if (command == "list_audio_inputs" && handlers_.listAudioInputs) {
            return encode(handlers_.listAudioInputs());
        }
        if (command == "start_native_recording" && handlers_.startNativeRecording) {
            const auto args = parseArgs(argsJson, "deviceName", command);
            if (!args) {
                return {false, args.error()};
            }
            auto deviceName = bindOptionalString(*args, "deviceName", command);
            if (!deviceName) {
                return {false, std::move(deviceName.error())};
            }
            return encode(handlers_.startNativeRecording(state_, std::move(*deviceName)));
        }
        if (command == "stop_native_recording" && handlers_.stopNativeRecording) {
            return encode(handlers_.stopNativeRecording(state_));
        }
        if (command == "check_cpu_ai_runtimes" && handlers_.checkCpuAiRuntimes) {
            return encode(handlers_.checkCpuAiRuntimes());
        }
        return notFound(command);
    } catch (const std::exception& e) {
        return {false, e.what()};
    } catch (...) {
        return {false, "Command " + std::string(command) + " failed"};
    }
}

} // namespace cantora

#include "shell/bridge/command_dispatcher.hpp"

#include "common/error.hpp"

#include <exception>
#include <utility>

namespace cantora {

namespace {

using Json = nlohmann::ordered_json;

CommandAnswer encode(const CommandOutcome& outcome) {
    if (!outcome) {
        return {false, outcome.error()};
    }
    // Device names and paths may carry bytes that are not UTF-8; replace them rather than fail.
    return {true, outcome->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

CommandAnswer notFound(std::string_view command) {
    return {false, errorText(Error{ErrorKind::BridgeUnknownCommand, std::string(command)})};
}

} // namespace

CommandArgs::CommandArgs(std::string_view command, std::string_view argsJson) : command_(command) {
    try {
        args_ = Json::parse(argsJson);
    } catch (const Json::exception& e) {
        notAnObject_ = e.what();
        return;
    }
    if (!args_.is_object()) {
        notAnObject_ = Json::type_error::create(
                           302, "type must be object, but is " + std::string(args_.type_name()), &args_)
                           .what();
    }
}

std::string CommandArgs::bindingError(std::string_view key, std::string_view description) const {
    return errorText(Error{ErrorKind::BridgeArgument, std::string(key), std::string(description), command_});
}

std::expected<std::optional<std::string>, std::string>
CommandArgs::optionalString(std::string_view key) const {
    if (notAnObject_) {
        return std::unexpected(bindingError(key, *notAnObject_));
    }
    const auto found = args_.find(key);
    if (found == args_.end() || found->is_null()) {
        return std::nullopt;
    }
    try {
        return found->get<std::string>();
    } catch (const Json::exception& e) {
        return std::unexpected(bindingError(key, e.what()));
    }
}

std::expected<nlohmann::json, std::string> CommandArgs::object(std::string_view key) const {
    if (notAnObject_) {
        return std::unexpected(bindingError(key, *notAnObject_));
    }
    return nlohmann::json(args_);
}

bool CommandRegistry::add(std::string name, Lane lane, CommandHandler handler) {
    return commands_.try_emplace(std::move(name), Command{lane, std::move(handler)}).second;
}

const Command* CommandRegistry::find(std::string_view name) const {
    const auto found = commands_.find(name);
    return found == commands_.end() || !found->second.handler ? nullptr : &found->second;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> names;
    for (const auto& [name, command] : commands_)
        names.push_back(name);
    return names;
}

CommandDispatcher::CommandDispatcher(CommandRegistry registry) : registry_(std::move(registry)) {}

Lane CommandDispatcher::laneOf(std::string_view command) const noexcept {
    const Command* found = registry_.find(command);
    return found == nullptr ? Lane::Main : found->lane;
}

CommandAnswer CommandDispatcher::dispatch(std::string_view command,
                                          std::string_view argsJson) const noexcept {
    try {
        const Command* found = registry_.find(command);
        if (found == nullptr) {
            return notFound(command);
        }
        return encode(found->handler(CommandArgs(command, argsJson)));
    } catch (const std::exception& e) {
        return {false, e.what()};
    } catch (...) {
        return {false, errorText(Error{ErrorKind::BridgeCommandFailed, std::string(command)})};
    }
}

} // namespace cantora

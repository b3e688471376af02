#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cantora {

struct StudioState;

// A command's result value, or its error text.
using CommandOutcome = std::expected<nlohmann::ordered_json, std::string>;

// The argument object of one call. Members no command asks for are ignored. Arguments that are not a
// JSON object fail every binding with the decoder's description, rather than reading as if every key
// were absent; a command that binds nothing never looks at them.
class CommandArgs {
  public:
    CommandArgs(std::string_view command, std::string_view argsJson);

    // An optional text argument: absent and null mean none; any type but a string fails with
    // "invalid args `{key}` for command `{command}`: {description}".
    std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const;
    // The whole argument object, for a command that binds its members itself; `key` names the first
    // member it needs, for the binding error of arguments that are no object.
    std::expected<nlohmann::json, std::string> object(std::string_view key) const;

  private:
    std::string bindingError(std::string_view key, std::string_view description) const;

    std::string command_;
    nlohmann::ordered_json args_;
    std::optional<std::string> notAnObject_; // why the arguments are no object, when they are not
};

// A command's body: the one shared state (never a copy) and the call's arguments.
using CommandHandler = std::function<CommandOutcome(StudioState&, const CommandArgs&)>;

// The native commands by exact name.
class CommandRegistry {
  public:
    // Registers a command. A name registered twice keeps its first handler and answers false.
    bool add(std::string name, CommandHandler handler);
    const CommandHandler* find(std::string_view name) const;

  private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// ok: the result value as compact JSON text; !ok: the plain error text.
struct CommandAnswer {
    bool ok;
    std::string text;
};

// Routes one bridge call by exact command name to its handler and encodes the answer.
class CommandDispatcher {
  public:
    CommandDispatcher(StudioState& state, CommandRegistry registry);

    // Answers exactly once and never throws: an exception from a command becomes its error text.
    CommandAnswer dispatch(std::string_view command, std::string_view argsJson) const noexcept;

  private:
    StudioState& state_;
    CommandRegistry registry_;
};

} // namespace cantora

#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cantora {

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
    std::expected<std::optional<std::string>, std::string> optionalString(std::string_view key) const;
    // The whole argument object, for a command that binds its members itself; `key` names the first
    // member it needs, for the binding error of arguments that are no object.
    std::expected<nlohmann::json, std::string> object(std::string_view key) const;

  private:
    std::string bindingError(std::string_view key, std::string_view description) const;

    std::string command_;
    nlohmann::ordered_json args_;
    std::optional<std::string> notAnObject_; // why the arguments are no object, when they are not
};

// A command's body: the call's arguments; whatever state it works on, it captured when registered.
using CommandHandler = std::function<CommandOutcome(const CommandArgs&)>;

// Where a command runs.
enum class Lane {
    // At once, on the main loop: only for answers that never wait (counters, lists held in memory).
    Main,
    // On the one serial worker, one call after another: the commands that share the sound server and
    // the recording (start, stop, the input list).
    Serial,
    // On a worker of the command's own, one call of that command at a time, beside every other lane
    // (a package, chunk reads).
    Own,
};

struct Command {
    Lane lane;
    CommandHandler handler;
};

// The native commands by exact name.
class CommandRegistry {
  public:
    // Registers a command. A name registered twice keeps its first handler and answers false.
    bool add(std::string name, Lane lane, CommandHandler handler);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, Command, std::less<>> commands_;
};

// ok: the result value as compact JSON text; !ok: the plain error text.
struct CommandAnswer {
    bool ok;
    std::string text;
};

// Routes one bridge call by exact command name to its handler and encodes the answer.
class CommandDispatcher {
  public:
    explicit CommandDispatcher(CommandRegistry registry);

    // Where `command` runs; an unknown name is answered at once (with its "not found" error).
    Lane laneOf(std::string_view command) const noexcept;
    // Runs the command on the calling thread. Answers exactly once and never throws: an exception
    // from a command becomes its error text.
    CommandAnswer dispatch(std::string_view command, std::string_view argsJson) const noexcept;

  private:
    CommandRegistry registry_;
};

} // namespace cantora

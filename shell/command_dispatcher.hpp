#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cantora {

struct StudioState;

// A command's result value, or its error text.
using CommandOutcome = std::expected<nlohmann::ordered_json, std::string>;

// The bodies of the four native commands. An empty function leaves its command unregistered, so
// calls to it get the not-found answer.
struct CommandHandlers {
    std::function<CommandOutcome()> listAudioInputs;
    std::function<CommandOutcome(StudioState&, std::optional<std::string> deviceName)> startNativeRecording;
    std::function<CommandOutcome(StudioState&)> stopNativeRecording;
    std::function<CommandOutcome()> checkCpuAiRuntimes;
};

// ok: the result value as compact JSON text; !ok: the plain error text.
struct CommandAnswer {
    bool ok;
    std::string text;
};

// Routes one bridge call by exact command name, binds its arguments and encodes the answer.
class CommandDispatcher {
  public:
    CommandDispatcher(StudioState& state, CommandHandlers handlers);

    // Answers exactly once and never throws: an exception from a command becomes its error text.
    // A command that binds arguments refuses argsJson that is not a JSON object with its binding error.
    CommandAnswer dispatch(std::string_view command, std::string_view argsJson) const noexcept;

  private:
    StudioState& state_;
    CommandHandlers handlers_;
};

} // namespace cantora

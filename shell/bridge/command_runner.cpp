#include "shell/bridge/command_runner.hpp"

#include <utility>

namespace cantora {

void CommandRunner::Replies::complete(std::uint64_t id, const CommandAnswer& answer) {
    const auto found = waiting.find(id);
    if (found == waiting.end())
        return;
    Pending pending = std::move(found->second);
    waiting.erase(found);
    if (pending.generation == generation)
        pending.reply(answer);
}

CommandRunner::CommandRunner(CommandRegistry registry, PostToMain toMain)
    : dispatcher_(std::move(registry)), toMain_(std::move(toMain)), replies_(std::make_shared<Replies>()) {}

CommandRunner::~CommandRunner() {
    shutdown();
}

WorkQueue& CommandRunner::queueFor(std::string_view command, Lane lane) {
    if (lane == Lane::Serial) {
        if (!serial_)
            serial_ = std::make_unique<WorkQueue>();
        return *serial_;
    }
    auto found = own_.find(command);
    if (found == own_.end())
        found = own_.emplace(std::string(command), std::make_unique<WorkQueue>()).first;
    return *found->second;
}

void CommandRunner::call(std::string_view command, std::string argsJson, Reply reply) {
    if (stopped_)
        return;
    const Lane lane = dispatcher_.laneOf(command);
    if (lane == Lane::Main) {
        reply(dispatcher_.dispatch(command, argsJson));
        return;
    }
    const std::uint64_t id = replies_->nextId++;
    replies_->waiting.emplace(id, Pending{replies_->generation, std::move(reply)});
    queueFor(command, lane)
        .post([this, id, name = std::string(command), args = std::move(argsJson),
               replies = std::weak_ptr<Replies>(replies_)] {
            CommandAnswer answer = dispatcher_.dispatch(name, args);
            toMain_([id, replies, answer = std::move(answer)] {
                if (const auto live = replies.lock())
                    live->complete(id, answer);
            });
        });
}

void CommandRunner::pageChanged() {
    ++replies_->generation;
    // Destroyed here, on the main thread: a reply may hold a reference the web view must release.
    replies_->waiting.clear();
}

void CommandRunner::shutdown() {
    if (stopped_)
        return;
    stopped_ = true;
    if (serial_)
        serial_->stop();
    for (auto& [name, queue] : own_)
        queue->stop();
    replies_->waiting.clear();
    replies_.reset();
}

} // namespace cantora

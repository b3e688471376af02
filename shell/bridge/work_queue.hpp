#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cantora {

// One thread that runs posted tasks one after another, in the order they were posted.
class WorkQueue {
  public:
    using Task = std::function<void()>;

    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // From any thread. Ignored once the queue stopped.
    void post(Task task);
    // Drops the tasks not started yet and waits for the running one to return. Idempotent.
    void stop();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_; // started last, once the members it reads exist
};

} // namespace cantora

#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace quillory::posix {

// The program's one loop: waits in poll for file descriptors and timers, and runs posted tasks,
// all on the thread that calls Run. Callbacks may add and remove watches, timers and tasks, and
// may call Quit; a watch or timer removed before its turn is not called.
class EventLoop {
public:
    using Id = std::uint64_t;
    using Task = std::function<void()>;
    using ReadyCallback = std::function<void(short revents)>;

    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Calls back whenever poll reports one of `events` (or an error or hang-up) on the descriptor,
    // which the caller keeps open until it stops the watch.
    Id Watch(int fd, short events, ReadyCallback callback);
    void StopWatching(Id id);

    // Runs `task` once after `delay`, or every `delay` when `repeat` is set, until cancelled.
    Id AddTimer(std::chrono::milliseconds delay, bool repeat, Task task);
    void CancelTimer(Id id);

    // Runs `task` on the next turn of the loop, after what is running now.
    void Post(Task task);

    // Turns until Quit is called; returns false when poll fails for good.
    bool Run();
    void Quit() { quitting_ = true; }

private:
    using Clock = std::chrono::steady_clock;

    struct FdWatch {
        int fd = -1;
        short events = 0;
        ReadyCallback callback;
    };

    struct Timer {
        Clock::time_point due;
        std::chrono::milliseconds period{0};
        bool repeat = false;
        Task task;
    };

    bool Turn();
    [[nodiscard]] int PollTimeout() const;
    void RunPostedTasks();
    void RunDueTimers();

    Id nextId_ = 1;
    bool quitting_ = false;
    std::map<Id, FdWatch> watches_;
    std::map<Id, Timer> timers_;
    std::deque<Task> tasks_;
};

}  // namespace quillory::posix

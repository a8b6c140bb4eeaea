#include "platform/posix/EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

namespace quillory::posix {

EventLoop::Id EventLoop::Watch(int fd, short events, ReadyCallback callback)
{
    const Id id = nextId_++;
    watches_.emplace(id, FdWatch{fd, events, std::move(callback)});
    return id;
}

void EventLoop::StopWatching(Id id) { watches_.erase(id); }

EventLoop::Id EventLoop::AddTimer(std::chrono::milliseconds delay, bool repeat, Task task)
{
    const Id id = nextId_++;
    timers_.emplace(id, Timer{Clock::now() + delay, delay, repeat, std::move(task)});
    return id;
}

void EventLoop::CancelTimer(Id id) { timers_.erase(id); }

void EventLoop::Post(Task task) { tasks_.push_back(std::move(task)); }

bool EventLoop::Run()
{
    quitting_ = false;
    while (!quitting_) {
        if (!Turn()) return false;
    }
    return true;
}

// One turn: posted tasks, then a wait for the first descriptor or timer, then what became ready.
// Each callback is looked up again by its id just before it runs, so one callback can stop another
// that is due in the same turn.
bool EventLoop::Turn()
{
    RunPostedTasks();
    if (quitting_) return true;

    std::vector<pollfd> polled;
    std::vector<Id> ids;
    for (const auto& [id, watch] : watches_) {
        polled.push_back({watch.fd, watch.events, 0});
        ids.push_back(id);
    }
    const int ready = ::poll(polled.data(), polled.size(), PollTimeout());
    if (ready < 0) return errno == EINTR;

    for (std::size_t i = 0; i < polled.size() && !quitting_; ++i) {
        if (polled[i].revents == 0) continue;
        const auto found = watches_.find(ids[i]);
        if (found == watches_.end()) continue;
        const ReadyCallback callback = found->second.callback;  // the watch may go while it runs
        callback(polled[i].revents);
    }
    if (!quitting_) RunDueTimers();
    return true;
}

int EventLoop::PollTimeout() const
{
    if (!tasks_.empty()) return 0;
    if (timers_.empty()) return -1;
    const auto first = std::min_element(timers_.begin(), timers_.end(),
                                        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first->second.due - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, std::numeric_limits<int>::max()));
}

// Only the tasks posted before this turn run now; those they post wait for the next turn.
void EventLoop::RunPostedTasks()
{
    std::deque<Task> now;
    now.swap(tasks_);
    while (!now.empty() && !quitting_) {
        const Task task = std::move(now.front());
        now.pop_front();
        task();
    }
    while (!now.empty()) {
        tasks_.push_front(std::move(now.back()));
        now.pop_back();
    }
}

// Timers due in the same turn run in the order of their due times (ties in the order they were
// added): on a busy machine several come due during one slow turn, and one that was set to run
// later must not overtake, and perhaps cancel, one that was due before it.
void EventLoop::RunDueTimers()
{
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<Clock::time_point, Id>> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now) due.emplace_back(timer.due, id);
    }
    std::sort(due.begin(), due.end());
    for (const auto& [dueAt, id] : due) {
        if (quitting_) return;
        const auto found = timers_.find(id);
        if (found == timers_.end()) continue;
        const Task task = found->second.task;
        if (found->second.repeat) {
            found->second.due = now + found->second.period;
        } else {
            timers_.erase(found);
        }
        task();
    }
}

}  // namespace quillory::posix

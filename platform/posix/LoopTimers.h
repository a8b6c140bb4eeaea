#pragma once

#include <utility>

#include "platform/Timers.h"
#include "platform/posix/EventLoop.h"

namespace quillory::posix {

// The loop's own timers, as the portable services ask for them.
class LoopTimers final : public Timers {
public:
    explicit LoopTimers(EventLoop& loop) : loop_(loop) {}

    Id After(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        return loop_.AddTimer(delay, false, std::move(task));
    }
    void Cancel(Id id) override
    {
        if (id != 0) loop_.CancelTimer(id);
    }

private:
    EventLoop& loop_;
};

}  // namespace quillory::posix

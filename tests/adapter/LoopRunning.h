#pragma once

#include <chrono>
#include <functional>

#include "platform/posix/EventLoop.h"

namespace quillory::posix {

// Turns the loop until the condition holds or the time is up, and says whether it holds.
inline bool RunUntil(EventLoop& loop, const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const EventLoop::Id check = loop.AddTimer(std::chrono::milliseconds(2), true, [&] {
        if (condition()) loop.Quit();
    });
    const EventLoop::Id timeout = loop.AddTimer(limit, false, [&] { loop.Quit(); });
    loop.Run();
    loop.CancelTimer(check);
    loop.CancelTimer(timeout);
    return condition();
}

}  // namespace quillory::posix

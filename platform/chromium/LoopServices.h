#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quillory::chromium {

// What the browser adapter needs of the program's event loop: readiness callbacks for its two
// pipe descriptors, timers, and tasks run later from the loop (completions never run inside the call that
// asked for them). The loop outlives every browser it serves.
class LoopServices {
public:
    virtual ~LoopServices() = default;
    // Calls `ready` whenever `fd` is readable (or at its end) until Unwatch.
    virtual void WatchReadable(int fd, std::function<void()> ready) = 0;
    // Calls `ready` whenever `fd` is writable while `wanted` is true.
    virtual void WatchWritable(int fd, std::function<void()> ready) = 0;
    virtual void SetWritableWanted(int fd, bool wanted) = 0;
    virtual void Unwatch(int fd) = 0;
    virtual void Post(std::function<void()> task) = 0;
    // Calls `task` from the loop after `delay`, and again every `delay` when `repeat`, until
    // cancelled; ids are never 0.
    using TimerId = std::uint64_t;
    virtual TimerId AddTimer(std::chrono::milliseconds delay, bool repeat, std::function<void()> task) = 0;
    virtual void CancelTimer(TimerId id) = 0;
};

}  // namespace quillory::chromium

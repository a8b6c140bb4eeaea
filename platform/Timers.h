#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quillory {

// One-shot timers of the platform's event loop, for services that put work off a little.
class Timers {
public:
    using Id = std::uint64_t;  // never 0

    virtual ~Timers() = default;
    // Calls `task` once, on the loop's thread from the loop, `delay` from now unless cancelled
    // first. Returns 0 when no timer could be made; the task then never runs.
    virtual Id After(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // A timer that already ran, or 0, is ignored.
    virtual void Cancel(Id id) = 0;
};

}  // namespace quillory

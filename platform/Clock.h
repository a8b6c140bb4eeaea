#pragma once

#include <cstdint>

namespace quillory {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never going back.
    [[nodiscard]] virtual std::uint64_t TickCount() const = 0;
    // Blocks the calling thread; only for the few short waits the program allows itself.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace quillory

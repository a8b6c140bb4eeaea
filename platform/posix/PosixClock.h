#pragma once

#include "platform/Clock.h"

namespace quillory::posix {

// The monotonic clock, which neither the user nor time synchronisation can set back.
class PosixClock final : public Clock {
public:
    [[nodiscard]] std::uint64_t TickCount() const override;
    void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace quillory::posix

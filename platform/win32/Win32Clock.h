/*
 * Counts milliseconds since the system started, and sleeps by blocking the calling thread.
 */
#pragma once

#include "platform/Clock.h"

namespace quillory::win32 {

class Win32Clock final : public Clock {
public:
    std::uint64_t TickCount() const override;
    void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace quillory::win32

#include "platform/posix/PosixClock.h"

#include <time.h>

#include <cerrno>

namespace quillory::posix {

std::uint64_t PosixClock::TickCount() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
}

// A signal cuts nanosleep short; the rest of the wait is slept again.
void PosixClock::Sleep(std::uint32_t milliseconds)
{
    timespec remaining{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1'000'000L};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace quillory::posix

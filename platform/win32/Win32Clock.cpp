#include "platform/win32/Win32Clock.h"

#include <windows.h>

namespace quillory::win32 {

// The 64-bit count does not wrap after 49 days as the 32-bit one does.
std::uint64_t Win32Clock::TickCount() const { return ::GetTickCount64(); }

void Win32Clock::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace quillory::win32

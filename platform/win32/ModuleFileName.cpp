#include "platform/win32/ModuleFileName.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr std::size_t kFirstBufferUnits = MAX_PATH;
constexpr std::size_t kLargestBufferUnits = 32'768;

}  // namespace

// A name that does not fit comes back cut short with the whole buffer used, so the buffer grows
// until the name leaves room for its terminator.
std::u16string ModuleFileName()
{
    std::u16string buffer(kFirstBufferUnits, u'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, WideChars(buffer), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= kLargestBufferUnits) return {};
        buffer.resize(buffer.size() * 2 > kLargestBufferUnits ? kLargestBufferUnits : buffer.size() * 2);
    }
}

}  // namespace quillory::win32

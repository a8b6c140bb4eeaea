#include "platform/win32/SystemMessage.h"

#include <windows.h>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

// Inserts are ignored, since no arguments are given for the "%1" some messages hold; language 0
// lets the system choose the user's language and fall back from there.
std::u16string SystemMessage(std::uint32_t code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const UniqueResource<HLOCAL, &LocalFree> owned(text);
    if (length == 0) return {};
    return FromWide(text);
}

}  // namespace quillory::win32

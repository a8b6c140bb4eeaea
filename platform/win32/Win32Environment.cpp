#include "platform/win32/Win32Environment.h"

#include <windows.h>

#include "platform/win32/SystemString.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

// An empty name, or one holding '=' or NUL, would be read by the system as another name.
std::optional<std::u16string> UsableName(std::u16string_view name)
{
    if (name.empty() || name.find(u'=') != std::u16string_view::npos) return std::nullopt;
    return SystemString(name);
}

}  // namespace

// A variable set to the empty text also reads as length 0; only the error code tells it apart
// from a missing one, so the code is cleared first. A value that grew between the two calls
// reports its new size and is asked for again.
std::optional<std::u16string> Win32Environment::Get(std::u16string_view name) const
{
    const auto systemName = UsableName(name);
    if (!systemName) return std::nullopt;
    std::u16string buffer(MAX_PATH, u'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(WideChars(*systemName), WideChars(buffer), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (::GetLastError() != ERROR_SUCCESS) return std::nullopt;
            return std::u16string();
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// A value holding NUL would be stored cut short, so it is refused rather than changed.
bool Win32Environment::Set(std::u16string_view name, std::u16string_view value)
{
    const auto systemName = UsableName(name);
    const auto systemValue = SystemString(value);
    if (!systemName || !systemValue) return false;
    return ::SetEnvironmentVariableW(WideChars(*systemName), WideChars(*systemValue)) != 0;
}

// Removing a variable that is not there leaves the environment as asked.
bool Win32Environment::Remove(std::u16string_view name)
{
    const auto systemName = UsableName(name);
    if (!systemName) return false;
    if (::SetEnvironmentVariableW(WideChars(*systemName), nullptr)) return true;
    return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

}  // namespace quillory::win32

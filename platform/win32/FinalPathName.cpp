#include "platform/win32/FinalPathName.h"

#include <algorithm>

#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr std::size_t kFirstBufferUnits = MAX_PATH;
constexpr std::u16string_view kDevicePrefix = u"\\\\?\\";
constexpr std::u16string_view kUncPrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view kGlobalRoot = u"\\\\?\\GLOBALROOT";

bool IsAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// A call that does not fit reports the units it needs, terminator included, and is asked again
// with that many; a file renamed meanwhile to a longer name just takes one more round.
bool AskFinalPath(HANDLE file, DWORD volumeForm, std::u16string& path)
{
    std::u16string buffer(kFirstBufferUnits, u'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, WideChars(buffer), static_cast<DWORD>(buffer.size()), volumeForm);
        if (length == 0) return false;
        if (length < buffer.size()) {
            buffer.resize(length);
            path = std::move(buffer);
            return true;
        }
        buffer.resize(std::max<std::size_t>(length, buffer.size() + 1));
    }
}

}  // namespace

std::u16string WithoutDosDevicePrefix(std::u16string_view path)
{
    if (path.starts_with(kUncPrefix)) return u"\\\\" + std::u16string(path.substr(kUncPrefix.size()));
    if (path.starts_with(kDevicePrefix) && path.size() >= kDevicePrefix.size() + 2 &&
        IsAsciiLetter(path[kDevicePrefix.size()]) && path[kDevicePrefix.size() + 1] == u':') {
        return std::u16string(path.substr(kDevicePrefix.size()));
    }
    return std::u16string(path);
}

// A volume mounted only in a folder, or not at all, has no drive form: the call then fails with
// "path not found", and the volume's device name is the only name the file has.
bool FinalPathName(HANDLE file, std::u16string& path, SystemError& error)
{
    std::u16string found;
    if (AskFinalPath(file, VOLUME_NAME_DOS, found)) {
        path = WithoutDosDevicePrefix(found);
        return true;
    }
    error = ::GetLastError();
    if (error != ERROR_PATH_NOT_FOUND) return false;
    if (!AskFinalPath(file, VOLUME_NAME_NT, found)) {
        error = ::GetLastError();
        return false;
    }
    path = std::u16string(kGlobalRoot) + found;
    return true;
}

}  // namespace quillory::win32

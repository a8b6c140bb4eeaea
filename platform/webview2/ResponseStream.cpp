#include "platform/webview2/ResponseStream.h"

#include <shlwapi.h>

#include <string>

#include "platform/win32/NativeFile.h"

namespace quillory::webview2 {

namespace {

constexpr DWORD kLongestPath = 32'768;

// The path of the very file the core checked and opened, links already followed, in the
// "\\?\" form that reaches any length.
bool OpenFilePath(HANDLE file, std::wstring& path)
{
    path.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length > kLongestPath) return false;
        if (length < path.size()) {
            path.resize(length);
            return true;
        }
        path.assign(length + 1, L'\0');
    }
}

}  // namespace

// The view rewinds and reads a response body on its own schedule, possibly after the handler has
// returned, so the body is the shell's file stream: seekable, with its own handle, opened for
// reading while other programs stay free to write, rename or delete the file. The core's file
// only names which file that is.
ComPtr<IStream> OpenResponseStream(ReadableFile& file)
{
    const HANDLE handle = win32::NativeFileHandle(file);
    std::wstring path;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !OpenFilePath(handle, path)) return nullptr;

    ComPtr<IStream> stream;
    if (FAILED(::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                        nullptr, stream.Put()))) {
        return nullptr;
    }
    return stream;
}

}  // namespace quillory::webview2

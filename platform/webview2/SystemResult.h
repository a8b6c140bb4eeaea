#pragma once

#include <windows.h>

namespace quillory::webview2 {

// The thread's last error as a failure result; a call that failed without setting one still
// fails.
inline HRESULT LastErrorResult()
{
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace quillory::webview2

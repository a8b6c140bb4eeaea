#pragma once

#include <windows.h>

namespace quillory::standin {

// Reports every WM_COPYDATA that reaches `window`, as it arrives and before the window answers:
// how many bytes and how many NUL-ended paths it carries. A later launch's hand-off is otherwise
// seen only through the tabs it opens, where several messages may merge into one opening. The
// window's procedure is wrapped once; Wine calls no thread hook for a message another process sends.
void WatchHandOffs(HWND window);

}  // namespace quillory::standin

#include "tests/windows/standin/HandOffWatch.h"

#include <windows.h>

#include "tests/windows/standin/Report.h"

namespace quillory::standin {

namespace {

HHOOK hook = nullptr;

LRESULT CALLBACK SeeMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message != nullptr && message->message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message->lParam);
        std::int64_t paths = 0;
        if (data != nullptr && data->lpData != nullptr) {
            const auto* units = static_cast<const wchar_t*>(data->lpData);
            for (DWORD at = 0; at < data->cbData / sizeof(wchar_t); ++at) paths += units[at] == L'\0' ? 1 : 0;
        }
        Report("copydata")
            .Number("tag", data != nullptr ? static_cast<std::int64_t>(data->dwData) : -1)
            .Number("bytes", data != nullptr ? data->cbData : 0)
            .Number("paths", paths)
            .Send();
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

void WatchHandOffs()
{
    if (hook == nullptr) hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &SeeMessage, nullptr, ::GetCurrentThreadId());
}

}  // namespace quillory::standin

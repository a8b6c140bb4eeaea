/*
 * Subclasses one window so that each WM_COPYDATA is reported to the test before the window's own
 * procedure handles it. WatchHandOffs installs SeeMessage and keeps the replaced procedure, to
 * which SeeMessage passes every message on unchanged.
 */
#include "tests/windows/standin/HandOffWatch.h"

#include "tests/windows/standin/Report.h"

namespace quillory::standin {

namespace {

HWND watched = nullptr;
WNDPROC original = nullptr;

LRESULT CALLBACK SeeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::int64_t paths = 0;
        if (data != nullptr && data->lpData != nullptr) {
            const auto* units = static_cast<const wchar_t*>(data->lpData);
            // Counts terminators, not text: ten bytes holding a, NUL, b, c, NUL are five units and
            // two paths.
            for (DWORD at = 0; at < data->cbData / sizeof(wchar_t); ++at) paths += units[at] == L'\0' ? 1 : 0;
        }
        Report("copydata")
            .Number("tag", data != nullptr ? static_cast<std::int64_t>(data->dwData) : -1)
            .Number("bytes", data != nullptr ? data->cbData : 0)
            .Number("paths", paths)
            .Send();
    }
    return ::CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

void WatchHandOffs(HWND window)
{
    // Wrapping the same window again would store SeeMessage as the original, and it would call
    // itself without end.
    if (watched != nullptr || window == nullptr) return;
    watched = window;
    original =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SeeMessage)));
}

}  // namespace quillory::standin

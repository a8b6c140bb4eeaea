#pragma once

#include <windows.h>

#include "platform/FileSystem.h"
#include "platform/Window.h"

namespace quillory::webview2::testing {

// Stand-ins for what the Windows adapter's window and file system give the web view: the tests
// choose which window is a system window and hand over files they opened themselves.

// The one window that NativeWindowHandle knows, and the handle it gives for it.
void SetNativeWindow(Window* window, HWND handle);

// A window that is only somewhere to put a view.
class TestWindow final : public Window {
public:
    void SetTitle(std::u16string_view) override {}
    void StartTimer(std::uint32_t, std::uint32_t) override {}
    void StopTimer(std::uint32_t) override {}
    void Post(AppMessage) override {}
    void RestoreAndBringToFront() override {}
    bool IsMinimized() const override { return false; }
    ClientSize GetClientSize() const override { return {}; }
    std::uint32_t Dpi() const override { return 96; }
    void SetDarkTitleBar(bool) override {}
    void ShowMessageBox(std::u16string_view, std::u16string_view) override {}
    void Show(ShowCommand) override {}
    void MoveTo(WindowRect) override {}
};

// A file opened with CreateFileW, as the Windows file system opens one.
class NativeTestFile final : public ReadableFile {
public:
    explicit NativeTestFile(HANDLE file) : file_(file) {}
    NativeTestFile(const NativeTestFile&) = delete;
    NativeTestFile& operator=(const NativeTestFile&) = delete;
    ~NativeTestFile() override { ::CloseHandle(file_); }
    bool Size(std::uint64_t&, SystemError&) override { return false; }
    bool Read(char*, std::size_t, std::size_t&, SystemError&) override { return false; }
    HANDLE Handle() const { return file_; }

private:
    HANDLE file_;
};

}  // namespace quillory::webview2::testing

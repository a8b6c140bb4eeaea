#pragma once

#include <windows.h>

#include <memory>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Window.h"

namespace quillory::win32 {

// The desktop's windows for one process: the one main window, of a class registered for it, and the
// thread's message loop.
class Win32WindowSystem final : public WindowSystem {
public:
    // `startShowCommand` is the show command the process was started with.
    Win32WindowSystem(HINSTANCE instance, int startShowCommand);
    Win32WindowSystem(const Win32WindowSystem&) = delete;
    Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

    std::uint32_t SystemDpi() const override;
    // One main window per object; a second request gets null.
    Window* CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler) override;
    int RunEventLoop() override;
    void Quit(int exitCode) override;

    // Null until created.
    Win32Window* MainWindow() { return window_.get(); }

private:
    bool RegisterMainWindowClass(const MainWindowOptions& options) const;

    HINSTANCE instance_;
    int startShowCommand_;
    std::unique_ptr<Win32Window> window_;
};

}  // namespace quillory::win32

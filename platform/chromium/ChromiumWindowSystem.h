#pragma once

#include <functional>
#include <memory>

#include "platform/WindowSystem.h"
#include "platform/chromium/ChromiumWindow.h"

namespace quillory::chromium {

// The windowing of a process whose only window is the browser's: one main window that lives as
// long as the process has a view to show, and the program's event loop.
class ChromiumWindowSystem final : public WindowSystem {
public:
    using ViewObserver = std::function<void(const std::shared_ptr<ChromiumWebView>&)>;

    explicit ChromiumWindowSystem(posix::EventLoop& loop) : loop_(loop) {}

    // The browser knows nothing of the display's scale; the page follows it by itself.
    [[nodiscard]] std::uint32_t SystemDpi() const override { return 96; }
    Window* CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler) override;
    // 1 when the window ended for want of a view, whatever exit code Quit gave.
    int RunEventLoop() override;
    void Quit(int exitCode) override;

    // Null until created.
    ChromiumWindow* MainWindow() { return window_.get(); }

    // A view the core created is ready: it becomes the window's content, its page closing is the
    // window closing, and a browser exit the core does not answer with a new view ends the window.
    void ViewCreated(const std::shared_ptr<ChromiumWebView>& view);
    // The core asked for a new environment: a view is on its way.
    void ViewRequested() { ++viewRequests_; }
    // Told of every view as it is attached.
    void SetViewObserver(ViewObserver observer) { onView_ = std::move(observer); }

    // The window closes the way a user closes it.
    void CloseMainWindow();
    // No view can be shown and none will come: the window closes and the process fails.
    void FailMainWindow();

private:
    posix::EventLoop& loop_;
    std::unique_ptr<ChromiumWindow> window_;
    ViewObserver onView_;
    std::uint64_t viewRequests_ = 0;
    int exitCode_ = 0;
    bool failed_ = false;
};

}  // namespace quillory::chromium

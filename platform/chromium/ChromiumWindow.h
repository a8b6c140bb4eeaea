#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/EventLoop.h"

namespace quillory::chromium {

// The main window on this platform is the browser's own application window, which exists only
// while a view is attached to a running browser. Until one is, and between browsers, the window
// keeps what it was asked (title, restore, show state) and applies it when the next view comes.
// Events go to the handler from the loop only, and none after Destroyed.
class ChromiumWindow final : public Window {
public:
    ChromiumWindow(posix::EventLoop& loop, WindowEventHandler handler, ClientSize clientSize, std::u16string title);
    ChromiumWindow(const ChromiumWindow&) = delete;
    ChromiumWindow& operator=(const ChromiumWindow&) = delete;
    ~ChromiumWindow() override;

    // The view that now shows in the browser's window.
    void AttachView(std::shared_ptr<ChromiumWebView> view);
    // The attached view while it is open, else null.
    [[nodiscard]] std::shared_ptr<ChromiumWebView> View() const;
    // The window is gone: the user closed it, the process was asked to end, or the view failed for
    // good. Destroyed is delivered once; later calls do nothing.
    void Destroy();
    [[nodiscard]] bool IsDestroyed() const { return destroyed_; }
    // Another process's data, as the window's CopyData event; the handler's result, or 0 when the
    // window is gone.
    std::intptr_t DeliverCopyData(const CopyData& data);

    void SetTitle(std::u16string_view title) override;
    void StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t id) override;
    void Post(AppMessage message) override;
    void RestoreAndBringToFront() override;
    [[nodiscard]] bool IsMinimized() const override { return minimized_; }
    [[nodiscard]] ClientSize GetClientSize() const override { return clientSize_; }
    [[nodiscard]] std::uint32_t Dpi() const override { return 96; }
    // The browser draws its own frame.
    void SetDarkTitleBar(bool) override {}
    void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
    void Show(ShowCommand command) override;
    void MoveTo(WindowRect rect) override;

private:
    WindowAnswer Deliver(const WindowEvent& event);
    // Sends `bounds` (a JSON object) for the browser window that holds the page.
    void SetWindowBounds(std::string bounds);
    void PollWindowState();
    void OnWindowState(const nlohmann::json& bounds);
    void KeepMinimumSize(ClientSize size);
    void FocusPageAfterRestore();
    void TryFocusPage();
    // The poll of the window's state, at the pace its state needs.
    void StartStatePoll();
    void SetMinimized(bool minimized);

    posix::EventLoop& loop_;
    posix::ChildReaper reaper_;
    WindowEventHandler handler_;
    ClientSize clientSize_;
    std::u16string title_;
    std::shared_ptr<ChromiumWebView> view_;
    std::map<std::uint32_t, posix::EventLoop::Id> timers_;
    posix::EventLoop::Id stateTimer_ = 0;
    bool statePollPending_ = false;
    bool minimized_ = false;
    bool destroyed_ = false;
    // Asked for before a view was attached, applied when one is.
    std::string pendingWindowState_;
    bool pendingFront_ = false;
    // Shared with posted tasks, which do nothing once the window is gone.
    int refocusTriesLeft_ = 0;
    bool refocusing_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quillory::chromium

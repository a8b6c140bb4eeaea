#include "platform/chromium/ChromiumWindow.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/TextConversion.h"
#include "platform/chromium/JsonText.h"
#include "platform/posix/ChildProcess.h"

namespace quillory::chromium {

namespace {

// No event reports a minimize or restore, and a frozen page cannot report one either, so the
// browser is asked about its window this often in every state; more often while it is minimized,
// since the page stays frozen after a restore until the restore is seen. A running page reports
// when it is shown again, which is all a minimize shorter than one poll leaves behind.
constexpr std::chrono::milliseconds kWindowStatePoll{500};
constexpr std::chrono::milliseconds kMinimizedWindowStatePoll{50};
// How long after a restore the page is helped to its focus: 20 x 250 ms.
constexpr std::chrono::milliseconds kRefocusInterval{250};
constexpr int kRefocusTries = 20;

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// The box is a program of its own that outlives this process when the process ends first, so the
// user still reads why it did. A missing zenity just means no box.
void ShowErrorDialog(posix::ChildReaper& reaper, const std::string& text, const std::string& caption)
{
    posix::StartedProcess started;
    if (posix::StartProcess({"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text}, {},
                            started) == 0) {
        reaper.Reap(started.pid);
    }
}

}  // namespace

ChromiumWindow::ChromiumWindow(posix::EventLoop& loop, WindowEventHandler handler, ClientSize clientSize,
                               std::u16string title)
    : loop_(loop), reaper_(loop), handler_(std::move(handler)), clientSize_(clientSize), title_(std::move(title))
{
    StartStatePoll();
}

void ChromiumWindow::StartStatePoll()
{
    loop_.CancelTimer(stateTimer_);
    stateTimer_ =
        loop_.AddTimer(minimized_ ? kMinimizedWindowStatePoll : kWindowStatePoll, true, [this] { PollWindowState(); });
}

void ChromiumWindow::SetMinimized(bool minimized)
{
    if (minimized == minimized_) return;
    minimized_ = minimized;
    if (!destroyed_) StartStatePoll();
}

ChromiumWindow::~ChromiumWindow()
{
    loop_.CancelTimer(stateTimer_);
    for (const auto& [id, timer] : timers_) loop_.CancelTimer(timer);
}

WindowAnswer ChromiumWindow::Deliver(const WindowEvent& event)
{
    if (destroyed_ || !handler_) return {};
    return handler_(*this, event);
}

std::intptr_t ChromiumWindow::DeliverCopyData(const CopyData& data)
{
    WindowEvent event;
    event.kind = WindowEventKind::CopyData;
    event.copyData = &data;
    return Deliver(event).result;
}

std::shared_ptr<ChromiumWebView> ChromiumWindow::View() const
{
    if (view_ == nullptr || view_->CurrentState() == ChromiumWebView::State::Closed) return nullptr;
    return view_;
}

void ChromiumWindow::AttachView(std::shared_ptr<ChromiumWebView> view)
{
    if (destroyed_) return;
    view_ = std::move(view);
    statePollPending_ = false;
    refocusing_ = false;
    const std::weak_ptr<char> alive = alive_;
    view_->OnShown([this, alive] {
        if (!alive.expired() && !minimized_) FocusPageAfterRestore();
    });
    view_->SetDocumentTitle(title_);
    // A headless browser starts at a size of its own, and a re-created one knows nothing of the
    // size its window had: each gets the window's.
    if (pendingWindowState_.empty()) {
        SetWindowBounds(R"({"width":)" + std::to_string(clientSize_.width) + R"(,"height":)" +
                        std::to_string(clientSize_.height) + "}");
    } else {
        SetWindowBounds(R"({"windowState":)" + JsonString(pendingWindowState_) + "}");
        pendingWindowState_.clear();
    }
    if (pendingFront_) {
        pendingFront_ = false;
        RestoreAndBringToFront();
    }
}

void ChromiumWindow::Destroy()
{
    if (destroyed_) return;
    loop_.CancelTimer(stateTimer_);
    stateTimer_ = 0;
    WindowEvent event;
    event.kind = WindowEventKind::Destroyed;
    Deliver(event);
    destroyed_ = true;
    for (const auto& [id, timer] : timers_) loop_.CancelTimer(timer);
    timers_.clear();
    view_.reset();
}

void ChromiumWindow::SetTitle(std::u16string_view title)
{
    title_ = title;
    if (const auto view = View()) view->SetDocumentTitle(title_);
}

// As on other systems, starting a timer that runs replaces it.
void ChromiumWindow::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    if (destroyed_) return;
    StopTimer(id);
    timers_[id] = loop_.AddTimer(std::chrono::milliseconds(milliseconds), true, [this, id] {
        WindowEvent event;
        event.kind = WindowEventKind::Timer;
        event.timerId = id;
        Deliver(event);
    });
}

void ChromiumWindow::StopTimer(std::uint32_t id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    loop_.CancelTimer(found->second);
    timers_.erase(found);
}

void ChromiumWindow::Post(AppMessage message)
{
    if (destroyed_) return;
    const std::weak_ptr<char> alive = alive_;
    loop_.Post([this, alive, message] {
        if (alive.expired()) return;
        WindowEvent event;
        event.kind = message == AppMessage::OpenPendingPaths ? WindowEventKind::OpenPendingPaths
                                                             : WindowEventKind::RecreateWebView;
        Deliver(event);
    });
}

// Best effort: a window manager may refuse to raise a window that is not focused.
void ChromiumWindow::RestoreAndBringToFront()
{
    if (destroyed_) return;
    const auto view = View();
    if (view == nullptr) {
        pendingFront_ = true;
        return;
    }
    DevToolsPipe& channel = view->Browser().Channel();
    const std::string target = R"({"targetId":)" + JsonString(view->TargetId()) + "}";
    const std::weak_ptr<ChromiumWebView> weak = view;
    channel.Send("Browser.getWindowForTarget", target, {}, [weak](const DevToolsReply& reply) {
        const auto current = weak.lock();
        if (!reply.ok || current == nullptr) return;
        const nlohmann::json bounds = reply.result->value("bounds", nlohmann::json::object());
        if (bounds.value("windowState", "") != "minimized") return;
        const std::string params = R"({"windowId":)" + std::to_string(reply.result->value("windowId", 0)) +
                                   R"(,"bounds":{"windowState":"normal"}})";
        current->Browser().Channel().Send("Browser.setWindowBounds", params);
    });
    channel.Send("Target.activateTarget", target);
}

void ChromiumWindow::SetWindowBounds(std::string bounds)
{
    const auto view = View();
    if (view == nullptr) return;
    const std::weak_ptr<ChromiumWebView> weak = view;
    view->Browser().Channel().Send("Browser.getWindowForTarget", R"({"targetId":)" + JsonString(view->TargetId()) + "}",
                                   {}, [weak, bounds = std::move(bounds)](const DevToolsReply& reply) {
                                       const auto current = weak.lock();
                                       if (!reply.ok || current == nullptr) return;
                                       const std::string params = R"({"windowId":)" +
                                                                  std::to_string(reply.result->value("windowId", 0)) +
                                                                  R"(,"bounds":)" + bounds + "}";
                                       current->Browser().Channel().Send("Browser.setWindowBounds", params);
                                   });
}

void ChromiumWindow::PollWindowState()
{
    const auto view = View();
    if (view == nullptr || statePollPending_ || view->TargetId().empty()) return;
    statePollPending_ = true;
    const std::weak_ptr<char> alive = alive_;
    const std::weak_ptr<ChromiumWebView> polled = view;
    view->Browser().Channel().Send("Browser.getWindowForTarget", R"({"targetId":)" + JsonString(view->TargetId()) + "}",
                                   {}, [this, alive, polled](const DevToolsReply& reply) {
                                       if (alive.expired() || polled.lock() != view_) return;
                                       statePollPending_ = false;
                                       if (reply.ok)
                                           OnWindowState(reply.result->value("bounds", nlohmann::json::object()));
                                   });
}

// The browser reports its outer size; with no frame of our own that is what the view has.
void ChromiumWindow::OnWindowState(const nlohmann::json& bounds)
{
    const bool minimized = bounds.value("windowState", "") == "minimized";
    const ClientSize size{bounds.value("width", clientSize_.width), bounds.value("height", clientSize_.height)};
    const bool resized = size.width != clientSize_.width || size.height != clientSize_.height;
    if (minimized == minimized_ && (!resized || minimized)) return;
    const bool restored = minimized_ && !minimized;
    SetMinimized(minimized);
    if (!minimized) clientSize_ = size;
    WindowEvent event;
    event.kind = WindowEventKind::Resized;
    event.minimized = minimized;
    Deliver(event);
    if (restored) FocusPageAfterRestore();
    if (!minimized && bounds.value("windowState", "") == "normal") KeepMinimumSize(size);
}

// The window manager lets the user make the browser's window as small as it likes, so the core's
// smallest size is put back as soon as the window is seen smaller.
void ChromiumWindow::KeepMinimumSize(ClientSize size)
{
    WindowEvent event;
    event.kind = WindowEventKind::MinMaxInfo;
    const WindowAnswer answer = Deliver(event);
    if (!answer.minimumTrackSize) return;
    const std::int32_t width = std::max(size.width, answer.minimumTrackSize->width);
    const std::int32_t height = std::max(size.height, answer.minimumTrackSize->height);
    if (width == size.width && height == size.height) return;
    SetWindowBounds(R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + "}");
}

// A window the window manager restores from minimized has the system's keyboard focus, but the
// browser hands it to nothing inside, so that no key reaches the page until the user clicks into
// it. Bringing the page to the front gives it the focus back, but only once the window manager
// has activated the window, which comes a moment after the restore is seen (later on a busy
// machine); before that it is undone. So the page is asked for a while whether it has the focus,
// and brought to the front each time it has not, until it has.
void ChromiumWindow::FocusPageAfterRestore()
{
    refocusTriesLeft_ = kRefocusTries;
    if (!refocusing_) TryFocusPage();
}

void ChromiumWindow::TryFocusPage()
{
    const auto view = View();
    refocusing_ = view != nullptr && !minimized_ && refocusTriesLeft_-- > 0;
    if (!refocusing_) return;
    const std::weak_ptr<char> alive = alive_;
    refocusing_ = view->FocusPageUnlessFocused([this, alive](bool settled) {
        if (alive.expired()) return;
        if (settled) {
            refocusing_ = false;
            return;
        }
        loop_.AddTimer(kRefocusInterval, false, [this, alive] {
            if (!alive.expired()) TryFocusPage();
        });
    });
}

// Start-up failures are the only boxes: they go to the terminal always, and to the desktop when
// there is one to show them on.
void ChromiumWindow::ShowMessageBox(std::u16string_view text, std::u16string_view caption)
{
    const std::string message = WideToUtf8(text);
    const std::string title = WideToUtf8(caption);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    if (HasDisplay()) ShowErrorDialog(reaper_, message, title);
}

// The browser decides where its window goes; only the state is carried over.
void ChromiumWindow::Show(ShowCommand command)
{
    if (command == ShowCommand::Normal) return;
    const std::string state = command == ShowCommand::Minimized ? "minimized" : "maximized";
    if (View() != nullptr) {
        SetWindowBounds(R"({"windowState":)" + JsonString(state) + "}");
    } else {
        pendingWindowState_ = state;
    }
    if (command == ShowCommand::Minimized) {
        SetMinimized(true);
        WindowEvent event;
        event.kind = WindowEventKind::Resized;
        event.minimized = true;
        Deliver(event);
    }
}

void ChromiumWindow::MoveTo(WindowRect rect)
{
    SetWindowBounds(R"({"left":)" + std::to_string(rect.left) + R"(,"top":)" + std::to_string(rect.top) +
                    R"(,"width":)" + std::to_string(rect.right - rect.left) + R"(,"height":)" +
                    std::to_string(rect.bottom - rect.top) + "}");
}

}  // namespace quillory::chromium

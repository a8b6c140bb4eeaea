/*
 * Simulates a window with its own message queue, timers and clock, so tests need no real waiting.
 * Calls are recorded even after the window is destroyed, though posts and timers are then refused.
 * RunOneTurn feeds one event at a time to the handler through Raise, which also makes the switch
 * to destroyed.
 */
#include "tests/fakes/FakeWindow.h"

#include <algorithm>

#include "base/TextConversion.h"

namespace quillory::testing {

void FakeWindow::SetTitle(std::u16string_view text)
{
    title = text;
    Record("title " + WideToUtf8(text));
}

// As on other systems, starting a timer that runs replaces it.
void FakeWindow::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    Record("start-timer " + std::to_string(id) + " " + std::to_string(milliseconds));
    if (destroyed) return;
    // A period of 0 would leave the timer due at the current time for good, so it would keep
    // coming first and the clock would stand still.
    const std::uint64_t period = std::max<std::uint64_t>(milliseconds, 1);
    timers_[id] = RunningTimer{period, now_ + period};
}

void FakeWindow::StopTimer(std::uint32_t id)
{
    Record("stop-timer " + std::to_string(id));
    timers_.erase(id);
}

void FakeWindow::Post(AppMessage message)
{
    Record(message == AppMessage::OpenPendingPaths ? "post open-pending-paths" : "post recreate-webview");
    if (!destroyed) posted_.push_back(message);
}

void FakeWindow::RestoreAndBringToFront() { Record("restore-and-bring-to-front"); }

void FakeWindow::SetDarkTitleBar(bool dark) { Record(dark ? "dark-title-bar on" : "dark-title-bar off"); }

void FakeWindow::ShowMessageBox(std::u16string_view text, std::u16string_view caption)
{
    Record("message-box " + WideToUtf8(caption) + ": " + WideToUtf8(text));
}

void FakeWindow::Show(ShowCommand command)
{
    // Indexed by the enum's number, so the order here has to match ShowCommand.
    static constexpr const char* names[] = {"normal", "minimized", "maximized"};
    Record(std::string("show ") + names[static_cast<int>(command)]);
    if (destroyed) return;
    minimized = command == ShowCommand::Minimized;
    WindowEvent resized;
    resized.kind = WindowEventKind::Resized;
    resized.minimized = minimized;
    Raise(resized);
}

void FakeWindow::MoveTo(WindowRect outer)
{
    Record("move " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " " +
           std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top));
    WindowEvent resized;
    resized.kind = WindowEventKind::Resized;
    Raise(resized);
}

WindowAnswer FakeWindow::Raise(const WindowEvent& event)
{
    if (destroyed || !handler) return {};
    const WindowAnswer answer = handler(*this, event);
    // Done after the handler returns, so work it queues while handling Destroyed is dropped along
    // with the older work.
    if (event.kind == WindowEventKind::Destroyed) {
        destroyed = true;
        posted_.clear();
        timers_.clear();
    }
    return answer;
}

bool FakeWindow::RunOneTurn()
{
    WindowEvent event;
    if (!posted_.empty()) {
        event.kind = posted_.front() == AppMessage::OpenPendingPaths ? WindowEventKind::OpenPendingPaths
                                                                     : WindowEventKind::RecreateWebView;
        // Removed before the handler runs, because the handler may post more or destroy the
        // window, which clears the queue.
        posted_.pop_front();
        Raise(event);
        return true;
    }
    if (timers_.empty()) return false;
    auto next = timers_.begin();
    for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
        // Strictly less, so of timers due together the first in the container wins.
        if (timer->second.due < next->second.due) next = timer;
    }
    now_ = next->second.due;
    // Rescheduled before Raise, since the handler may stop this timer and leave next dangling. A
    // 100 ms timer started at 0 fires at 100 and is then due at 200.
    next->second.due += next->second.period;
    event.kind = WindowEventKind::Timer;
    event.timerId = next->first;
    Raise(event);
    return true;
}

void FakeWindow::Record(std::string call)
{
    // The journal gets its copy first, as the next line moves the string away.
    if (journal != nullptr) journal->push_back("window." + call);
    calls.push_back(std::move(call));
}

}  // namespace quillory::testing

#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "tests/fakes/FakeWebView.h"

namespace quillory::testing {

// Records every call the application makes on its window. Posted messages and running timers also
// wait for a loop in virtual time, which turns only when a test calls RunOneTurn; most tests raise
// the events they want themselves instead. Once Destroyed has been raised, no event follows and
// calls change nothing but the record.
class FakeWindow final : public Window {
public:
    std::u16string title;
    std::vector<std::string> calls;  // in order: "title ...", "start-timer 1 500", "post open-pending-paths", ...
    bool minimized = false;
    ClientSize size{1120, 820};
    std::uint32_t dpi = 96;

    void SetTitle(std::u16string_view text) override;
    void StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t id) override;
    void Post(AppMessage message) override;
    void RestoreAndBringToFront() override;
    bool IsMinimized() const override { return minimized; }
    ClientSize GetClientSize() const override { return size; }
    std::uint32_t Dpi() const override { return dpi; }
    void SetDarkTitleBar(bool dark) override;
    void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;

    // Events of a created window go to the handler it was created with; Show and MoveTo report
    // the resize a system would. When `journal` is set, every call is written there too, so that
    // one sequence orders it against the other fakes' calls.
    WindowEventHandler handler;
    CallLog* journal = nullptr;
    void Show(ShowCommand command) override;
    void MoveTo(WindowRect outer) override;
    WindowAnswer Raise(const WindowEvent& event);

    bool destroyed = false;
    // Delivers the oldest posted message, or else moves virtual time on to the next timer due and
    // fires it; false when nothing waits.
    bool RunOneTurn();

private:
    struct RunningTimer {
        std::uint64_t period = 0;
        std::uint64_t due = 0;
    };

    void Record(std::string call);

    std::deque<AppMessage> posted_;
    std::map<std::uint32_t, RunningTimer> timers_;
    std::uint64_t now_ = 0;
};

}  // namespace quillory::testing

#pragma once

#include <functional>
#include <optional>

#include "platform/WindowSystem.h"
#include "tests/fakes/FakeWindow.h"

namespace quillory::testing {

// Creates one FakeWindow, whose calls go to the shared log, and runs a scripted event loop.
class FakeWindowSystem final : public WindowSystem {
public:
    explicit FakeWindowSystem(CallLog& log) : log_(log) { window.journal = &log; }

    std::uint32_t systemDpi = 96;
    bool failCreation = false;
    FakeWindow window;
    bool created = false;
    // What happens while the loop runs; by default the user closes the window at once.
    std::function<void(FakeWindow&)> whileRunning = [](FakeWindow& w) {
        WindowEvent destroyed;
        destroyed.kind = WindowEventKind::Destroyed;
        w.Raise(destroyed);
    };
    std::optional<int> quitCode;

    std::uint32_t SystemDpi() const override { return systemDpi; }
    Window* CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler) override;
    int RunEventLoop() override;
    void Quit(int exitCode) override;

private:
    CallLog& log_;
};

}  // namespace quillory::testing

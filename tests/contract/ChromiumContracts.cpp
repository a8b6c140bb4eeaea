// The contracts run against the Chromium adapter, as far as they hold without a browser.
//
// The window and its loop are tested with no view attached: events, posted messages, timers,
// a minimized start and the end of the window all work before any browser runs.
//
// Not run here:
// - ClipboardContract. The clipboard is the page's: Open succeeds only while a view is ready, the
//   copy is a command typed into that page, and only a paste into the same page reads it back
//   (headless Chromium keeps a clipboard of its own that no other program sees). The copy is
//   tested end to end, with a browser, by the copy test of tests/e2e.
// - Moving the window: without a view there is no browser window to move, so no resize comes.

#include <chrono>
#include <functional>

#include "platform/chromium/ChromiumWindowSystem.h"
#include "tests/adapter/LoopRunning.h"
#include "tests/contract/ContractNames.h"
#include "tests/contract/WindowSystemContract.h"

namespace quillory::contract {
namespace {

class BrowserWindows {
public:
    static constexpr const char* kName = "WithoutAView";

    WindowSystem& Windows() { return windows_; }
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        return posix::RunUntil(loop_, condition, limit);
    }
    void CloseWindow() { windows_.CloseMainWindow(); }

private:
    posix::EventLoop loop_;
    chromium::ChromiumWindowSystem windows_{loop_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Chromium, WindowSystemContract, BrowserWindows, TraitsName);

}  // namespace
}  // namespace quillory::contract

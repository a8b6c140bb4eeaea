#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WindowSystem.h"

namespace quillory::contract {

// What the application relies on of its window and the loop that drives it, as far as it holds
// without a page: events go to the handler from the loop, posted messages arrive later and in
// order, timers tick under their id until stopped, and nothing follows Destroyed. `Traits` gives:
//
//   WindowSystem& Windows();
//   bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
//       turns the loop until the condition holds or the limit passes; whether it holds
//   void CloseWindow();  the user closes the main window
template <typename Traits>
class WindowSystemContract : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kPatience{10'000};
    // Long enough for anything already due to arrive; only ever waited out when nothing may come.
    static constexpr std::chrono::milliseconds kQuietPeriod{100};

    struct Seen {
        WindowEventKind kind;
        std::uint32_t timerId;
        bool minimized;
    };

    Window& Create()
    {
        MainWindowOptions options;
        options.className = u"Quillory.Contract.Window";
        options.title = u"Contract";
        options.clientSize = {800, 600};
        window_ = traits_.Windows().CreateMainWindow(options, [this](Window&, const WindowEvent& event) {
            seen_.push_back({event.kind, event.timerId, event.minimized});
            if (onEvent_) onEvent_(event);
            WindowAnswer answer;
            answer.useDefault = true;
            return answer;
        });
        EXPECT_NE(window_, nullptr);
        return *window_;
    }

    int Count(WindowEventKind kind, std::uint32_t timerId = 0) const
    {
        int count = 0;
        for (const Seen& seen : seen_) count += seen.kind == kind && seen.timerId == timerId ? 1 : 0;
        return count;
    }

    std::vector<WindowEventKind> Posted() const
    {
        std::vector<WindowEventKind> posted;
        for (const Seen& seen : seen_) {
            if (seen.kind == WindowEventKind::OpenPendingPaths || seen.kind == WindowEventKind::RecreateWebView) {
                posted.push_back(seen.kind);
            }
        }
        return posted;
    }

    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience)
    {
        return traits_.RunUntil(condition, limit);
    }

    Traits traits_;
    Window* window_ = nullptr;
    std::vector<Seen> seen_;
    std::function<void(const WindowEvent&)> onEvent_;
};

TYPED_TEST_SUITE_P(WindowSystemContract);

TYPED_TEST_P(WindowSystemContract, TheWindowStartsHiddenAtTheClientSizeAskedFor)
{
    Window& window = this->Create();
    const ClientSize size = window.GetClientSize();
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 600);
    EXPECT_FALSE(window.IsMinimized());
    EXPECT_GT(window.Dpi(), 0u);
    EXPECT_GT(this->traits_.Windows().SystemDpi(), 0u);
}

// The application posts to itself while it handles an event and counts on the message coming
// after that handling, not inside it.
TYPED_TEST_P(WindowSystemContract, PostedMessagesArriveLaterInOrderAndOnce)
{
    Window& window = this->Create();
    const std::size_t before = this->seen_.size();
    window.Post(AppMessage::OpenPendingPaths);
    window.Post(AppMessage::RecreateWebView);
    window.Post(AppMessage::OpenPendingPaths);
    EXPECT_EQ(this->seen_.size(), before);

    ASSERT_TRUE(this->RunUntil([&] { return this->Posted().size() >= 3; }));
    window.StartTimer(9, 20);
    ASSERT_TRUE(this->RunUntil([&] { return this->Count(WindowEventKind::Timer, 9) > 0; }));
    EXPECT_EQ(this->Posted(),
              (std::vector<WindowEventKind>{WindowEventKind::OpenPendingPaths, WindowEventKind::RecreateWebView,
                                            WindowEventKind::OpenPendingPaths}));
}

TYPED_TEST_P(WindowSystemContract, TimersTickUnderTheirIdUntilStopped)
{
    Window& window = this->Create();
    window.StopTimer(5);  // never started: nothing happens
    window.StartTimer(1, 10);
    window.StartTimer(2, 15);
    ASSERT_TRUE(this->RunUntil(
        [&] { return this->Count(WindowEventKind::Timer, 1) >= 2 && this->Count(WindowEventKind::Timer, 2) >= 2; }));
    for (const auto& seen : this->seen_) {
        if (seen.kind != WindowEventKind::Timer) continue;
        EXPECT_TRUE(seen.timerId == 1 || seen.timerId == 2) << seen.timerId;
    }

    window.StopTimer(1);
    const int stoppedTicks = this->Count(WindowEventKind::Timer, 1);
    const int runningTicks = this->Count(WindowEventKind::Timer, 2);
    ASSERT_TRUE(this->RunUntil([&] { return this->Count(WindowEventKind::Timer, 2) >= runningTicks + 3; }));
    EXPECT_EQ(this->Count(WindowEventKind::Timer, 1), stoppedTicks);
    window.StopTimer(2);
}

// A timer is known by its id: starting it again while it runs replaces it, as desktop timers do.
TYPED_TEST_P(WindowSystemContract, StartingARunningTimerAgainReplacesIt)
{
    Window& window = this->Create();
    window.StartTimer(1, 10);
    window.StartTimer(1, 600'000);
    window.StartTimer(2, 10);
    ASSERT_TRUE(this->RunUntil([&] { return this->Count(WindowEventKind::Timer, 2) >= 5; }));
    EXPECT_EQ(this->Count(WindowEventKind::Timer, 1), 0);
    window.StopTimer(1);
    window.StopTimer(2);
}

// The application must know it is minimized before it does anything else.
TYPED_TEST_P(WindowSystemContract, ShowingMinimizedReportsItBeforeReturning)
{
    Window& window = this->Create();
    window.Show(ShowCommand::Minimized);
    ASSERT_FALSE(this->seen_.empty());
    bool reported = false;
    for (const auto& seen : this->seen_)
        reported = reported || (seen.kind == WindowEventKind::Resized && seen.minimized);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(window.IsMinimized());
}

TYPED_TEST_P(WindowSystemContract, QuitEndsTheLoopWithItsCode)
{
    Window& window = this->Create();
    this->onEvent_ = [this](const WindowEvent& event) {
        if (event.kind == WindowEventKind::OpenPendingPaths) this->traits_.Windows().Quit(7);
        // A loop that misses the quit still ends, with a code the test does not expect.
        if (event.kind == WindowEventKind::Timer && event.timerId == 99) this->traits_.Windows().Quit(-99);
    };
    window.StartTimer(99, 30'000);
    window.Post(AppMessage::OpenPendingPaths);
    EXPECT_EQ(this->traits_.Windows().RunEventLoop(), 7);
    window.StopTimer(99);
}

TYPED_TEST_P(WindowSystemContract, NothingFollowsDestroyed)
{
    Window& window = this->Create();
    window.StartTimer(1, 10);
    ASSERT_TRUE(this->RunUntil([&] { return this->Count(WindowEventKind::Timer, 1) > 0; }));
    window.Post(AppMessage::OpenPendingPaths);
    this->traits_.CloseWindow();
    ASSERT_FALSE(this->seen_.empty());
    EXPECT_EQ(this->seen_.back().kind, WindowEventKind::Destroyed);

    const std::size_t seen = this->seen_.size();
    window.Post(AppMessage::RecreateWebView);
    window.StartTimer(2, 1);
    window.Show(ShowCommand::Minimized);
    this->traits_.CloseWindow();
    EXPECT_FALSE(this->RunUntil([&] { return this->seen_.size() > seen; }, TestFixture::kQuietPeriod));
    EXPECT_EQ(this->Count(WindowEventKind::Destroyed), 1);
}

REGISTER_TYPED_TEST_SUITE_P(WindowSystemContract, TheWindowStartsHiddenAtTheClientSizeAskedFor,
                            PostedMessagesArriveLaterInOrderAndOnce, TimersTickUnderTheirIdUntilStopped,
                            StartingARunningTimerAgainReplacesIt, ShowingMinimizedReportsItBeforeReturning,
                            QuitEndsTheLoopWithItsCode, NothingFollowsDestroyed);

}  // namespace quillory::contract

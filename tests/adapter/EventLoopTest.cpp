#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"
#include "tests/adapter/LoopRunning.h"

namespace quillory::posix {
namespace {

using std::chrono::milliseconds;

// Blocks the loop's thread until `moment` has passed, as a slow callback on a busy machine does.
void HoldUntil(std::chrono::steady_clock::time_point moment)
{
    while (std::chrono::steady_clock::now() < moment) std::this_thread::sleep_for(milliseconds(1));
}

TEST(EventLoop, RunsTasksThenTimersInTheirOrderAndStopsOnQuit)
{
    EventLoop loop;
    std::vector<std::string> log;
    loop.AddTimer(milliseconds(30), false, [&] {
        log.push_back("late");
        loop.Quit();
    });
    loop.AddTimer(milliseconds(1), false, [&] { log.push_back("early"); });
    loop.Post([&] {
        log.push_back("task");
        loop.Post([&] { log.push_back("posted by a task"); });
    });
    ASSERT_TRUE(loop.Run());
    EXPECT_EQ(log, (std::vector<std::string>{"task", "posted by a task", "early", "late"}));

    // Both due in one turn, because the turn before it was slow: still in the order of their times.
    log.clear();
    loop.AddTimer(milliseconds(30), false, [&] {
        log.push_back("late");
        loop.Quit();
    });
    loop.AddTimer(milliseconds(1), false, [&] { log.push_back("early"); });
    loop.Post([&] { HoldUntil(std::chrono::steady_clock::now() + milliseconds(40)); });
    ASSERT_TRUE(loop.Run());
    EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
}

TEST(EventLoop, RepeatingTimersRepeatUntilCancelledAndCancelledOnesNeverRun)
{
    EventLoop loop;
    int ticks = 0;
    bool cancelledRan = false;
    const EventLoop::Id cancelled = loop.AddTimer(milliseconds(5), false, [&] { cancelledRan = true; });
    EventLoop::Id repeating = 0;
    repeating = loop.AddTimer(milliseconds(1), true, [&] {
        loop.CancelTimer(cancelled);  // due before it, so it runs first even when both are late
        if (++ticks < 5) return;
        loop.CancelTimer(repeating);
        // A tick still to come would be due before this.
        loop.AddTimer(milliseconds(3), false, [&] { loop.Quit(); });
    });
    loop.Post([&] { HoldUntil(std::chrono::steady_clock::now() + milliseconds(10)); });
    ASSERT_TRUE(loop.Run());
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(cancelledRan);
}

// A watch stopped in its callback is not called for what arrives later, even in the turn it stopped.
TEST(EventLoop, WatchesDescriptorsUntilStopped)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    EventLoop loop;
    std::string received;
    bool laterDataSeen = false;
    EventLoop::Id watch = 0;
    watch = loop.Watch(readEnd.Get(), POLLIN, [&](short) {
        char buffer[16];
        const ssize_t count = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
        if (received != "ab") return;
        loop.StopWatching(watch);
        ASSERT_EQ(::write(writeEnd.Get(), "c", 1), 1);
        // Watches run in the order they were added: this one sees "c" after the stopped one would have.
        loop.Watch(readEnd.Get(), POLLIN, [&](short) { laterDataSeen = true; });
    });
    loop.Post([&] { ASSERT_EQ(::write(writeEnd.Get(), "a", 1), 1); });
    loop.AddTimer(milliseconds(10), false, [&] { ASSERT_EQ(::write(writeEnd.Get(), "b", 1), 1); });
    ASSERT_TRUE(RunUntil(loop, [&] { return laterDataSeen; }));
    EXPECT_EQ(received, "ab");
}

}  // namespace
}  // namespace quillory::posix

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"
#include "tests/adapter/LoopRunning.h"

namespace quillory::posix {
namespace {

using std::chrono::milliseconds;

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
}

TEST(EventLoop, RepeatingTimersRepeatUntilCancelledAndCancelledOnesNeverRun)
{
    EventLoop loop;
    int ticks = 0;
    bool cancelledRan = false;
    const EventLoop::Id cancelled = loop.AddTimer(milliseconds(5), false, [&] { cancelledRan = true; });
    EventLoop::Id repeating = 0;
    repeating = loop.AddTimer(milliseconds(1), true, [&] {
        loop.CancelTimer(cancelled);  // due in the same turn at the latest
        if (++ticks == 5) loop.CancelTimer(repeating);
    });
    loop.AddTimer(milliseconds(40), false, [&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(cancelledRan);
}

TEST(EventLoop, WatchesDescriptorsUntilStopped)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    EventLoop loop;
    std::string received;
    EventLoop::Id watch = 0;
    watch = loop.Watch(readEnd.Get(), POLLIN, [&](short) {
        char buffer[16];
        const ssize_t count = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
        if (received == "ab") loop.StopWatching(watch);
    });
    loop.Post([&] { ASSERT_EQ(::write(writeEnd.Get(), "a", 1), 1); });
    loop.AddTimer(milliseconds(10), false, [&] { ASSERT_EQ(::write(writeEnd.Get(), "b", 1), 1); });
    loop.AddTimer(milliseconds(30), false, [&] { ASSERT_EQ(::write(writeEnd.Get(), "c", 1), 1); });
    EXPECT_FALSE(RunUntil(
        loop, [&] { return received.size() > 2; }, milliseconds(100)));
    EXPECT_EQ(received, "ab");
}

}  // namespace
}  // namespace quillory::posix

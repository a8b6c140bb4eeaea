#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/EventLoop.h"
#include "platform/posix/ForkedRunner.h"
#include "platform/posix/UniqueFd.h"
#include "tests/adapter/LoopRunning.h"

namespace quillory::posix {
namespace {

using std::chrono::milliseconds;

struct Finished {
    std::optional<IsolatedOutcome> outcome;
    IsolatedCompletion Completion()
    {
        return [this](IsolatedOutcome given) { outcome = std::move(given); };
    }
};

[[noreturn]] void Spin()
{
    volatile unsigned counter = 0;
    for (;;) counter = counter + 1;
}

TEST(ForkedRunner, TheJobsStatusAndOutputComeBackOnTheLoop)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    Finished finished;
    // Large enough that the output crosses many writes and reads.
    const std::string text(24u << 20, 'x');
    auto task = runner.Run(
        [&text](HtmlBuffer& output) -> std::uint32_t { return output.Append(text.data(), text.size()) ? 7 : 0; }, 2000,
        finished.Completion());
    EXPECT_FALSE(finished.outcome.has_value());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(finished.outcome->finished);
    EXPECT_EQ(finished.outcome->status, 7u);
    EXPECT_TRUE(finished.outcome->output.view() == text);
}

// The loop keeps turning while the child computes; the kernel ends the child at its budget.
TEST(ForkedRunner, AJobOverItsProcessorBudgetIsStoppedWhileTheLoopGoesOn)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    Finished finished;
    int ticks = 0;
    const EventLoop::Id ticker = loop.AddTimer(milliseconds(10), true, [&] { ++ticks; });
    auto task = runner.Run([](HtmlBuffer&) -> std::uint32_t { Spin(); }, 1000, finished.Completion());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(100)));
    loop.CancelTimer(ticker);
    EXPECT_FALSE(finished.outcome->finished);
    EXPECT_GT(ticks, 5);
}

TEST(ForkedRunner, AJobThatCrashesIsReportedAsNotFinished)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    Finished finished;
    auto task = runner.Run([](HtmlBuffer&) -> std::uint32_t { ::_exit(9); }, 2000, finished.Completion());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(finished.outcome->finished);
}

TEST(ForkedRunner, AnAbandonedJobsChildIsEndedAndItsCompletionNeverRuns)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    bool called = false;
    auto task = runner.Run(
        [&writeEnd](HtmlBuffer&) -> std::uint32_t {
            const pid_t self = ::getpid();
            if (::write(writeEnd.Get(), &self, sizeof self) != sizeof self) ::_exit(1);
            Spin();
        },
        60'000, [&](IsolatedOutcome) { called = true; });
    pid_t child = 0;
    ASSERT_EQ(::read(readEnd.Get(), &child, sizeof child), static_cast<ssize_t>(sizeof child));
    task.reset();
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    RunUntil(
        loop, [] { return false; }, milliseconds(50));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillory::posix

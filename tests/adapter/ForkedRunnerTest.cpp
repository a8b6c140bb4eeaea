#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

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

IsolatedJob JobOf(IsolatedFunction function, std::string_view input = {})
{
    return IsolatedJob{function, DocumentBytes::FromText(input)};
}

std::uint32_t Echo(DocumentBytes input, HtmlBuffer& output)
{
    return output.Append(input.data(), input.size()) ? 7 : 0;
}

std::uint32_t SpinForever(DocumentBytes, HtmlBuffer&) { Spin(); }

std::uint32_t Crash(DocumentBytes, HtmlBuffer&) { ::_exit(9); }

TEST(ForkedRunner, TheJobsStatusAndOutputComeBackOnTheLoop)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    Finished finished;
    // Large enough that the output crosses many writes and reads.
    const std::string text(24u << 20, 'x');
    auto task = runner.Run(JobOf(&Echo, text), 2000, finished.Completion());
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
    auto task = runner.Run(JobOf(&SpinForever), 1000, finished.Completion());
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
    auto task = runner.Run(JobOf(&Crash), 2000, finished.Completion());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(finished.outcome->finished);
}

// The slot is shared with the worker, which was forked after it was mapped; the job is given its
// address and writes its process id there before it spins.
std::uint32_t TellPidAndSpin(DocumentBytes input, HtmlBuffer&)
{
    std::atomic<pid_t>* slot = nullptr;
    std::memcpy(&slot, input.data(), sizeof slot);
    slot->store(::getpid());
    Spin();
}

std::uint32_t TellPid(DocumentBytes, HtmlBuffer& output)
{
    const std::string pid = std::to_string(::getpid());
    return output.Append(pid.data(), pid.size()) ? 0 : 1;
}

// Spends 400 ms of processor time: three in a row pass a budget of one second each only if each
// job's budget counts from its own start.
std::uint32_t Spend400Milliseconds(DocumentBytes, HtmlBuffer&)
{
    const auto used = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto end = used() + milliseconds(400);
    while (used() < end) {
    }
    return 0;
}

std::string PidOfNextJob(EventLoop& loop, ForkedRunner& runner)
{
    Finished finished;
    auto task = runner.Run(JobOf(&TellPid), 2000, finished.Completion());
    if (!RunUntil(
            loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(60)) ||
        !finished.outcome->finished) {
        return "none";
    }
    return std::string(finished.outcome->output.view());
}

TEST(ForkedRunner, AnAbandonedJobsWorkerIsEndedItsCompletionNeverRunsAndTheNextJobGetsAnother)
{
    void* mapped =
        ::mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* slot = new (mapped) std::atomic<pid_t>(0);
    EventLoop loop;
    ForkedRunner runner(loop);
    bool called = false;
    auto task = runner.Run(JobOf(&TellPidAndSpin, std::string_view(reinterpret_cast<const char*>(&slot), sizeof slot)),
                           60'000, [&](IsolatedOutcome) { called = true; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (slot->load() == 0 && std::chrono::steady_clock::now() < limit) ::usleep(1000);
    const pid_t worker = slot->load();
    ASSERT_NE(worker, 0);
    task.reset();
    EXPECT_EQ(::kill(worker, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    RunUntil(
        loop, [] { return false; }, milliseconds(50));
    EXPECT_FALSE(called);
    const std::string next = PidOfNextJob(loop, runner);
    EXPECT_NE(next, "none");
    EXPECT_NE(next, std::to_string(worker));
    ::munmap(mapped, sizeof(std::atomic<pid_t>));
}

// The worker is kept from one job to the next, and replaced after one that was stopped.
TEST(ForkedRunner, JobsShareOneWorkerWhichIsReplacedAfterAStoppedJob)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    const std::string first = PidOfNextJob(loop, runner);
    EXPECT_NE(first, "none");
    EXPECT_EQ(PidOfNextJob(loop, runner), first);

    Finished crashed;
    auto task = runner.Run(JobOf(&Crash), 2000, crashed.Completion());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return crashed.outcome.has_value(); }, std::chrono::seconds(60)));
    const std::string after = PidOfNextJob(loop, runner);
    EXPECT_NE(after, "none");
    EXPECT_NE(after, first);
}

std::uint32_t StopItself(DocumentBytes, HtmlBuffer&)
{
    ::raise(SIGSTOP);
    return 0;
}

// A stopped worker spends no processor time, so only the clock ends its job; the next job runs in
// a worker of its own.
TEST(ForkedRunner, AJobStoppedFromOutsideEndsAtItsTimeOnTheClock)
{
    EventLoop loop;
    ForkedRunner runner(loop, milliseconds(300));
    const std::string first = PidOfNextJob(loop, runner);
    Finished stopped;
    const auto start = std::chrono::steady_clock::now();
    auto task = runner.Run(JobOf(&StopItself), 50, stopped.Completion());
    ASSERT_TRUE(RunUntil(
        loop, [&] { return stopped.outcome.has_value(); }, std::chrono::seconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
    EXPECT_FALSE(stopped.outcome->finished);
    EXPECT_EQ(::kill(std::stoi(first), 0), -1);
    const std::string next = PidOfNextJob(loop, runner);
    EXPECT_NE(next, "none");
    EXPECT_NE(next, first);
}

TEST(ForkedRunner, EachJobsBudgetCountsFromItsOwnStart)
{
    EventLoop loop;
    ForkedRunner runner(loop);
    for (int job = 0; job < 3; ++job) {
        Finished finished;
        auto task = runner.Run(JobOf(&Spend400Milliseconds), 1000, finished.Completion());
        ASSERT_TRUE(RunUntil(
            loop, [&] { return finished.outcome.has_value(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(finished.outcome->finished) << "job " << job;
    }
}

// A worker that kept a copy of a descriptor the parent had open would keep a pipe to the browser
// open after the parent closed it.
TEST(ForkedRunner, TheWorkerHoldsNoneOfTheParentsDescriptors)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    EventLoop loop;
    ForkedRunner runner(loop);
    EXPECT_NE(PidOfNextJob(loop, runner), "none");
    writeEnd.Reset();
    pollfd ready{readEnd.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 0), 1);
    char byte = 0;
    EXPECT_EQ(::read(readEnd.Get(), &byte, 1), 0);
}

}  // namespace
}  // namespace quillory::posix

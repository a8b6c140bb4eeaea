// The Windows runner on the real system: jobs on threads of their own, their ends brought back
// through this thread's message loop, the program's own in one test and turned by the tests in the
// others.

#include <gtest/gtest.h>

// <tlhelp32.h> needs what <windows.h> declares before it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32ThreadRunner.h"
#include "platform/win32/Win32WindowSystem.h"

namespace quillory::win32 {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPatience{60'000};
constexpr DWORD kLongestWaitMilliseconds = 20;
constexpr int kGaveUp = 2;
// A job blocked on its test is freed after this at the latest, so that no test can hang.
constexpr DWORD kJobPatienceMilliseconds = 60'000;

// Turns this thread's message loop until the condition holds or the time is up; a condition made
// true by another thread is looked at again every few milliseconds.
bool PumpUntil(const std::function<bool()>& condition, milliseconds limit = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const auto wait = static_cast<DWORD>(std::min<long long>(left.count(), kLongestWaitMilliseconds));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message{};
        while (!condition() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

// Handles whatever is already queued for this thread, and nothing that comes later.
void PumpWhatIsQueued()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

UniqueHandle MakeEvent() { return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// A job's side, shared with its test: the thread it ran on, and events it waits for or sets. It
// lets its job go before it goes, so that even a test that failed half-way leaves no job behind
// that still looks at it.
struct JobProbe {
    std::atomic<DWORD> threadId{0};
    UniqueHandle release = MakeEvent();
    UniqueHandle left = MakeEvent();
    std::atomic<bool> stop{false};

    JobProbe() = default;
    JobProbe(const JobProbe&) = delete;
    JobProbe& operator=(const JobProbe&) = delete;
    ~JobProbe()
    {
        stop = true;
        SetEvent(release.get());
        if (threadId.load() != 0) WaitForSingleObject(left.get(), kJobPatienceMilliseconds);
    }

    void Arrive() { threadId = GetCurrentThreadId(); }
    void AwaitRelease() const { WaitForSingleObject(release.get(), kJobPatienceMilliseconds); }
    // The job's last look at its probe.
    void Leave() const { SetEvent(left.get()); }
    // Waits until the job has started on its thread; the thread then exists until the job ends.
    UniqueHandle OpenJobThread() const
    {
        if (!PumpUntil([this] { return threadId.load() != 0; })) return {};
        return UniqueHandle(OpenThread(SYNCHRONIZE, FALSE, threadId.load()));
    }
};

bool ThreadEnds(const UniqueHandle& thread)
{
    return thread && WaitForSingleObject(thread.get(), static_cast<DWORD>(kPatience.count())) == WAIT_OBJECT_0;
}

// What a completion saw, and on which thread it ran.
struct Completions {
    int calls = 0;
    DWORD threadId = 0;
    std::optional<IsolatedOutcome> outcome;

    IsolatedCompletion Completion()
    {
        return [this](IsolatedOutcome given) {
            ++calls;
            threadId = GetCurrentThreadId();
            outcome = std::move(given);
        };
    }
};

// The kernel objects this process holds, found by asking about each handle value in turn, since
// the system's count of them is not kept under Wine. Values are handed out from the lowest free
// ones, so the search ends after a long run of unused values.
int OpenHandles()
{
    constexpr std::uintptr_t kUnusedRun = 1024 * 4;
    int count = 0;
    std::uintptr_t lastUsed = 0;
    for (std::uintptr_t value = 4; value < lastUsed + kUnusedRun; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            lastUsed = value;
        }
    }
    return count;
}

int RunningThreads()
{
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    return count;
}

// Large enough that the output is many pages of memory handed from one thread to the other.
const std::string& LargeText()
{
    static const std::string text(4u << 20, 'x');
    return text;
}

// A job is a plain function of its input bytes; the jobs here find their probe through its
// address, which the input carries.
IsolatedJob ProbedJob(IsolatedFunction function, JobProbe* probe = nullptr)
{
    return IsolatedJob{function,
                       DocumentBytes::FromText(std::string_view(reinterpret_cast<const char*>(&probe), sizeof probe))};
}

JobProbe& ProbeOf(const DocumentBytes& input)
{
    JobProbe* probe = nullptr;
    std::memcpy(&probe, input.data(), sizeof probe);
    return *probe;
}

std::uint32_t WriteLargeTextWhenReleased(DocumentBytes input, HtmlBuffer& output)
{
    JobProbe& probe = ProbeOf(input);
    probe.Arrive();
    probe.AwaitRelease();
    probe.Leave();
    return output.Append(LargeText().data(), LargeText().size()) ? 7 : 0;
}

std::uint32_t EndWhenReleased(DocumentBytes input, HtmlBuffer&)
{
    JobProbe& probe = ProbeOf(input);
    probe.Arrive();
    probe.AwaitRelease();
    probe.Leave();
    return 0;
}

std::uint32_t SpinUntilStopped(DocumentBytes input, HtmlBuffer&)
{
    JobProbe& probe = ProbeOf(input);
    probe.Arrive();
    volatile unsigned counter = 0;
    while (!probe.stop.load()) counter = counter + 1;
    probe.Leave();
    return 0;
}

std::uint32_t WaitASecond(DocumentBytes, HtmlBuffer&)
{
    Sleep(1000);
    return 3;
}

std::uint32_t WriteDone(DocumentBytes, HtmlBuffer& output) { return output.Append("done", 4) ? 1 : 0; }

// The end comes through the program's own loop, which the completion ends here.
TEST(Win32ThreadRunnerTest, AJobRunsApartAndItsResultArrivesOnTheLoopsThread)
{
    Win32WindowSystem windows(GetModuleHandleW(nullptr), SW_HIDE);
    Win32ThreadRunner runner(GetModuleHandleW(nullptr));
    JobProbe probe;
    Completions finished;
    IsolatedCompletion record = finished.Completion();
    const auto task = runner.Run(ProbedJob(&WriteLargeTextWhenReleased, &probe), 10'000, [&](IsolatedOutcome outcome) {
        record(std::move(outcome));
        windows.Quit(0);
    });

    // Run came back while the job still waits, so the job is not run in place.
    ASSERT_TRUE(PumpUntil([&] { return probe.threadId.load() != 0; }));
    EXPECT_NE(probe.threadId.load(), GetCurrentThreadId());
    EXPECT_EQ(finished.calls, 0);

    SetEvent(probe.release.get());
    const UINT_PTR giveUp = SetTimer(nullptr, 0, static_cast<UINT>(kPatience.count()),
                                     [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(kGaveUp); });
    ASSERT_NE(giveUp, 0u);
    EXPECT_EQ(windows.RunEventLoop(), 0);
    KillTimer(nullptr, giveUp);
    ASSERT_EQ(finished.calls, 1);
    EXPECT_EQ(finished.threadId, GetCurrentThreadId());
    EXPECT_TRUE(finished.outcome->finished);
    EXPECT_EQ(finished.outcome->status, 7u);
    EXPECT_TRUE(finished.outcome->output.view() == LargeText());
}

// The budget is processor time: a job that only waits is never stopped, however long it waits,
// so a busy machine does not fail a document. A stopped job's late result is dropped.
TEST(Win32ThreadRunnerTest, OnlyAJobOverItsProcessorBudgetIsStoppedAndItsLateResultIsDropped)
{
    Win32ThreadRunner runner(GetModuleHandleW(nullptr));
    JobProbe spinning;
    Completions spun;
    const auto spinningTask = runner.Run(ProbedJob(&SpinUntilStopped, &spinning), 300, spun.Completion());
    Completions waited;
    const auto waitingTask = runner.Run(ProbedJob(&WaitASecond), 100, waited.Completion());
    const UniqueHandle spinningThread = spinning.OpenJobThread();

    ASSERT_TRUE(PumpUntil([&] { return spun.calls > 0 && waited.calls > 0; }));
    EXPECT_FALSE(spun.outcome->finished);
    EXPECT_TRUE(waited.outcome->finished);
    EXPECT_EQ(waited.outcome->status, 3u);

    spinning.stop = true;
    ASSERT_TRUE(ThreadEnds(spinningThread));
    PumpWhatIsQueued();
    EXPECT_EQ(spun.calls, 1);
}

// Destroying a task abandons its job at any point: while the job runs, or after it ended and
// before the loop took its end. The completion is never called, and what it holds is let go on
// the loop's thread when the task goes, not on the job's.
TEST(Win32ThreadRunnerTest, AnAbandonedJobsCompletionNeverRunsAndIsReleasedOnTheLoopsThread)
{
    struct Case {
        const char* name;
        bool jobEndsFirst;
    };
    for (const Case& scenario : {Case{"while the job runs", false}, Case{"after the job ended", true}}) {
        SCOPED_TRACE(scenario.name);
        Win32ThreadRunner runner(GetModuleHandleW(nullptr));
        JobProbe probe;
        bool called = false;
        struct Held {
            DWORD releasedOn = 0;
        };
        Held held;
        auto witness = std::shared_ptr<Held>(&held, [](Held* h) { h->releasedOn = GetCurrentThreadId(); });
        auto task = runner.Run(ProbedJob(&EndWhenReleased, &probe), 10'000,
                               [&called, witness](IsolatedOutcome) { called = true; });
        witness.reset();
        const UniqueHandle thread = probe.OpenJobThread();
        ASSERT_TRUE(thread);

        if (scenario.jobEndsFirst) {
            SetEvent(probe.release.get());
            ASSERT_TRUE(ThreadEnds(thread));
            task.reset();
        } else {
            task.reset();
            SetEvent(probe.release.get());
            ASSERT_TRUE(ThreadEnds(thread));
        }
        EXPECT_EQ(held.releasedOn, GetCurrentThreadId());
        PumpWhatIsQueued();
        EXPECT_FALSE(called);
    }
}

// Every job's thread ends and its handle is closed, whether its result was taken or abandoned.
TEST(Win32ThreadRunnerTest, ManyJobsInARowLeaveNoThreadOrHandleBehind)
{
    Win32ThreadRunner runner(GetModuleHandleW(nullptr));
    const int threads = RunningThreads();
    ASSERT_GT(threads, 0);
    {
        // The first job sets up what stays for the runner's life (its window's timer).
        Completions first;
        const auto task = runner.Run(ProbedJob(&WriteDone), 10'000, first.Completion());
        ASSERT_TRUE(PumpUntil([&] { return first.calls > 0; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return RunningThreads() == threads; })) << RunningThreads() << " threads";
    const int handles = OpenHandles();
    ASSERT_GT(handles, 0);

    constexpr int kJobs = 100;
    int finished = 0;
    for (int index = 0; index < kJobs; ++index) {
        Completions completions;
        auto task = runner.Run(ProbedJob(&WriteDone), 10'000, completions.Completion());
        if (index % 2 == 0) {
            task.reset();
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return completions.calls > 0; }));
        if (completions.outcome->finished && completions.outcome->output.view() == "done") ++finished;
    }
    EXPECT_EQ(finished, kJobs / 2);

    EXPECT_TRUE(PumpUntil([&] { return RunningThreads() == threads; })) << RunningThreads() << " threads";
    EXPECT_TRUE(PumpUntil([&] { return OpenHandles() <= handles; }))
        << OpenHandles() << " handles, " << handles << " before";
}

}  // namespace
}  // namespace quillory::win32

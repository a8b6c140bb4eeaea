// The Windows runner on the real system: jobs in worker processes of this test program, their
// ends brought back through this thread's message loop.

#include <gtest/gtest.h>

// <tlhelp32.h> needs what <windows.h> declares before it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32ProcessRunner.h"
#include "platform/win32/Win32WindowSystem.h"

namespace quillory::win32 {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPatience{60'000};
constexpr DWORD kLongestWaitMilliseconds = 20;
constexpr int kGaveUp = 2;

// Turns this thread's message loop until the condition holds or the time is up.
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

// The workers this process started that still run: copies of this program. Wine counts the
// system's own services, which the first program of a session starts, among its children too.
int LiveWorkers()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    const std::wstring program = slash != nullptr ? slash + 1 : path;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId()) continue;
        if (_wcsicmp(entry.szExeFile, program.c_str()) != 0) continue;
        const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) ++count;
    }
    return count;
}

// Large enough that the text crosses each pipe in many pieces.
std::string LargeText(std::size_t size)
{
    std::string text(size, 'x');
    for (std::size_t index = 0; index < size; index += 4093) text[index] = static_cast<char>('a' + index % 26);
    return text;
}

IsolatedJob JobOf(IsolatedFunction function, std::string_view input = {})
{
    return IsolatedJob{function, DocumentBytes::FromText(input)};
}

std::uint32_t ProcessId(const IsolatedOutcome& outcome)
{
    return static_cast<std::uint32_t>(std::stoul(std::string(outcome.output.view())));
}

// The jobs, plain functions of this program that the workers run.

std::uint32_t WriteOwnProcessId(DocumentBytes, HtmlBuffer& output)
{
    const std::string id = std::to_string(GetCurrentProcessId());
    return output.Append(id.data(), id.size()) ? 5 : 0;
}

std::uint32_t EchoTwice(DocumentBytes input, HtmlBuffer& output)
{
    return output.Append(input.data(), input.size()) && output.Append(input.data(), input.size()) ? 7 : 0;
}

std::uint32_t Spin(DocumentBytes, HtmlBuffer&)
{
    volatile unsigned counter = 0;
    for (;;) counter = counter + 1;
}

std::uint32_t WaitASecond(DocumentBytes, HtmlBuffer&)
{
    Sleep(1000);
    return 3;
}

std::uint32_t WaitForever(DocumentBytes, HtmlBuffer&)
{
    Sleep(INFINITE);
    return 0;
}

// An illegal instruction: a write to address 0 does not fault under Wine, which may keep the
// lowest pages mapped.
std::uint32_t Crash(DocumentBytes, HtmlBuffer&) { __builtin_trap(); }

// The end comes through the program's own loop, which the completion ends here; the job ran in
// another process, and the next job finds that worker kept.
TEST(Win32ProcessRunnerTest, AJobRunsInAWorkerAndItsResultArrivesOnTheLoopsThread)
{
    Win32WindowSystem windows(GetModuleHandleW(nullptr), SW_HIDE);
    Win32ProcessRunner runner(GetModuleHandleW(nullptr));
    const std::string text = LargeText(6u << 20);
    Completions echoed;
    IsolatedCompletion record = echoed.Completion();
    const auto task = runner.Run(JobOf(&EchoTwice, text), 10'000, [&](IsolatedOutcome outcome) {
        record(std::move(outcome));
        windows.Quit(0);
    });
    EXPECT_EQ(echoed.calls, 0);

    const UINT_PTR giveUp = SetTimer(nullptr, 0, static_cast<UINT>(kPatience.count()),
                                     [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(kGaveUp); });
    ASSERT_NE(giveUp, 0u);
    EXPECT_EQ(windows.RunEventLoop(), 0);
    KillTimer(nullptr, giveUp);
    ASSERT_EQ(echoed.calls, 1);
    EXPECT_EQ(echoed.threadId, GetCurrentThreadId());
    EXPECT_TRUE(echoed.outcome->finished);
    EXPECT_EQ(echoed.outcome->status, 7u);
    EXPECT_TRUE(echoed.outcome->output.view() == text + text);

    Completions first;
    Completions second;
    const auto firstTask = runner.Run(JobOf(&WriteOwnProcessId), 10'000, first.Completion());
    ASSERT_TRUE(PumpUntil([&] { return first.calls > 0; }));
    const auto secondTask = runner.Run(JobOf(&WriteOwnProcessId), 10'000, second.Completion());
    ASSERT_TRUE(PumpUntil([&] { return second.calls > 0; }));
    ASSERT_TRUE(first.outcome->finished && second.outcome->finished);
    EXPECT_NE(ProcessId(*first.outcome), GetCurrentProcessId());
    EXPECT_EQ(ProcessId(*second.outcome), ProcessId(*first.outcome));
}

// The budget is processor time: a job that only waits is never stopped for it. A job that was
// stopped or crashed reports that and takes its worker (the kept one) with it; the next job still
// runs. (Process ids come back at once here, so a worker is known by a handle kept to it.)
TEST(Win32ProcessRunnerTest, AJobOverItsBudgetOrThatCrashedIsStoppedAndTheNextRunsInANewWorker)
{
    struct Case {
        const char* name;
        IsolatedFunction function;
    };
    for (const Case& scenario : {Case{"over its budget", &Spin}, Case{"crashed", &Crash}}) {
        SCOPED_TRACE(scenario.name);
        Win32ProcessRunner runner(GetModuleHandleW(nullptr));
        Completions before;
        const auto beforeTask = runner.Run(JobOf(&WriteOwnProcessId), 10'000, before.Completion());
        ASSERT_TRUE(PumpUntil([&] { return before.calls > 0; }));
        const UniqueHandle keptWorker(OpenProcess(SYNCHRONIZE, FALSE, ProcessId(*before.outcome)));
        ASSERT_TRUE(keptWorker);

        Completions stopped;
        const auto stoppedTask = runner.Run(JobOf(scenario.function), 300, stopped.Completion());
        Completions waited;
        const auto waitingTask = runner.Run(JobOf(&WaitASecond), 100, waited.Completion());
        ASSERT_TRUE(PumpUntil([&] { return stopped.calls > 0 && waited.calls > 0; }));
        EXPECT_FALSE(stopped.outcome->finished);
        EXPECT_TRUE(waited.outcome->finished);
        EXPECT_EQ(waited.outcome->status, 3u);

        Completions after;
        const auto afterTask = runner.Run(JobOf(&WriteOwnProcessId), 10'000, after.Completion());
        ASSERT_TRUE(PumpUntil([&] { return after.calls > 0; }));
        ASSERT_TRUE(after.outcome->finished);
        EXPECT_EQ(WaitForSingleObject(keptWorker.get(), 0), WAIT_OBJECT_0) << "the stopped job's worker ended";
        EXPECT_TRUE(PumpUntil([] { return LiveWorkers() == 1; })) << LiveWorkers() << " workers";
        EXPECT_EQ(stopped.calls, 1);
    }
}

// A worker that uses no processor at all (stopped, or never given it) still ends the job, at its
// limit of plain time.
TEST(Win32ProcessRunnerTest, AJobPastItsPlainTimeLimitIsStopped)
{
    Win32ProcessRunner::Limits limits;
    limits.wallClockFactor = 1;
    limits.wallClockExtraMilliseconds = 400;
    Win32ProcessRunner runner(GetModuleHandleW(nullptr), limits);
    Completions stopped;
    const auto task = runner.Run(JobOf(&WaitForever), 100, stopped.Completion());
    ASSERT_TRUE(PumpUntil([&] { return stopped.calls > 0; }));
    EXPECT_FALSE(stopped.outcome->finished);
    EXPECT_TRUE(PumpUntil([] { return LiveWorkers() == 0; })) << LiveWorkers() << " workers";
}

// Destroying a task abandons its job: the completion never runs, and the worker ends at once with
// whatever it held. Destroying the runner first ends every worker, and its tasks may still go.
TEST(Win32ProcessRunnerTest, AnAbandonedJobsWorkerEndsAndTasksMayOutliveTheRunner)
{
    struct Case {
        const char* name;
        bool runnerGoesFirst;
    };
    for (const Case& scenario : {Case{"task destroyed", false}, Case{"runner destroyed first", true}}) {
        SCOPED_TRACE(scenario.name);
        auto runner = std::make_unique<Win32ProcessRunner>(GetModuleHandleW(nullptr));
        bool called = false;
        auto task = runner->Run(JobOf(&WaitForever), 30'000, [&called](IsolatedOutcome) { called = true; });
        ASSERT_TRUE(PumpUntil([] { return LiveWorkers() == 1; }));

        if (scenario.runnerGoesFirst) runner.reset();
        task.reset();
        EXPECT_TRUE(PumpUntil([] { return LiveWorkers() == 0; })) << LiveWorkers() << " workers";
        runner.reset();
        PumpUntil([] { return false; }, milliseconds(200));
        EXPECT_FALSE(called);
    }
}

}  // namespace
}  // namespace quillory::win32

#include "platform/win32/Win32JobWorkerMain.h"

// <shellapi.h> needs what <windows.h> declares before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <utility>

#include "platform/IsolatedRunner.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32JobPipe.h"

namespace quillory::win32 {

namespace {

using UniqueArgumentList = UniqueResource<LPWSTR*, &LocalFree>;

constexpr int kReaderGone = 0;
constexpr int kBrokenJob = 1;
constexpr UINT kOverBudget = 3;
constexpr UINT kCrashed = 4;
constexpr DWORD kBudgetCheckMilliseconds = 50;

bool StartedAsWorker()
{
    int count = 0;
    const UniqueArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    return list != nullptr && count >= 2 && std::wcscmp(list.get()[1], kJobWorkerArgument) == 0;
}

std::uint64_t OwnCpuMilliseconds()
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto total = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (total(kernel) + total(user)) / 10'000;
}

// The worker's own watch over the job it runs: past its budget the worker ends itself, as a
// process past its processor limit is ended on other systems, and the reader sees its pipe break.
// The reader's clock ends a worker that cannot even get that far.
struct BudgetWatch {
    std::atomic<std::uint64_t> limit{0};  // processor milliseconds; 0 while no job runs
};

DWORD WINAPI WatchBudget(LPVOID parameter)
{
    const std::unique_ptr<std::shared_ptr<BudgetWatch>> held(static_cast<std::shared_ptr<BudgetWatch>*>(parameter));
    for (;;) {
        Sleep(kBudgetCheckMilliseconds);
        const std::uint64_t limit = (*held)->limit.load();
        if (limit != 0 && OwnCpuMilliseconds() > limit) TerminateProcess(GetCurrentProcess(), kOverBudget);
    }
}

// A crash in a job ends the worker at once: no report box and no debugger that would keep it
// waiting for someone to answer.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), kCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Only an address inside the program's own image is taken for a job's function.
IsolatedFunction FunctionAt(std::uint64_t offset)
{
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (offset == 0 || offset >= headers->OptionalHeader.SizeOfImage) return nullptr;
    return reinterpret_cast<IsolatedFunction>(base + offset);
}

}  // namespace

std::optional<int> RunAsJobWorkerIfAsked()
{
    if (!StartedAsWorker()) return std::nullopt;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&EndOnCrash);

    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const auto watch = std::make_shared<BudgetWatch>();
    auto* parameter = new std::shared_ptr<BudgetWatch>(watch);  // NOLINT(cppcoreguidelines-owning-memory): the thread's
    const UniqueHandle watcher(CreateThread(nullptr, 0, &WatchBudget, parameter, 0, nullptr));
    if (!watcher) {
        delete parameter;  // NOLINT(cppcoreguidelines-owning-memory)
        return kBrokenJob;
    }

    for (;;) {
        JobHeader job;
        if (!ReadAll(input, &job, sizeof job)) return kReaderGone;
        const IsolatedFunction function = FunctionAt(job.functionOffset);
        if (function == nullptr || job.inputSize > kLargestJobText) return kBrokenJob;
        DocumentBytes bytes;
        bytes.ResizeForOverwrite(static_cast<std::size_t>(job.inputSize));
        if (!ReadAll(input, bytes.data(), bytes.size())) return kReaderGone;

        watch->limit = OwnCpuMilliseconds() + job.cpuBudgetMilliseconds + 1;
        HtmlBuffer text;
        ReplyHeader reply;
        reply.status = function(std::move(bytes), text);
        watch->limit = 0;
        reply.outputSize = text.size();
        if (!WriteAll(output, &reply, sizeof reply) || !WriteAll(output, text.data(), text.size())) return kReaderGone;
    }
}

}  // namespace quillory::win32

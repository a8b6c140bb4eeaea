/*
 * Launches a second copy of the running program and trades jobs for results with it over two
 * pipes. Start keeps the process handle, the write end of the job pipe and the read end of the
 * reply pipe. Exchange then sends a header and the input, and reads back a header and the output,
 * in the order the worker's loop uses, so exchanges with one worker must not overlap. Nothing here
 * locks: Kill may come from another thread while Exchange blocks, and the broken pipes release it.
 */
#include "platform/win32/Win32JobWorker.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/ModuleFileName.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32JobPipe.h"

namespace quillory::win32 {

namespace {

constexpr UINT kKilled = 9;

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// One end of the pipe, the worker's, may be inherited.
std::optional<Pipe> MakePipe(bool readInherited)
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return std::nullopt;
    // Both ends are owned before the next call can fail, so an early return closes them.
    Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
    HANDLE inherited = readInherited ? read : write;
    if (!SetHandleInformation(inherited, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return std::nullopt;
    return pipe;
}

// The attribute list that names the only handles the worker inherits; without one (an older
// system) the two pipe ends are still the only inheritable handles this program makes.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        SIZE_T size = 0;
        // With no list to fill, this call only reports the size that the storage needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialized_ = true;
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                      handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            list_ = list;
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles()
    {
        if (initialized_)
            DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }

    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

private:
    // The attribute list points into this array instead of copying it, so the array must stay
    // alive and unmoved until the process has been created.
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    bool initialized_ = false;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A FILETIME counts units of 100 nanoseconds, 10,000 to the millisecond: a high half of 0 and a
// low half of 25,000,000 give 2,500.
std::uint64_t Milliseconds(const FILETIME& time)
{
    return ((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10'000;
}

}  // namespace

std::unique_ptr<Win32JobWorker> Win32JobWorker::Start(HANDLE jobObject)
{
    const std::u16string program = ModuleFileName();
    if (program.empty()) return nullptr;
    std::optional<Pipe> toWorker = MakePipe(true);
    std::optional<Pipe> fromWorker = MakePipe(false);
    if (!toWorker || !fromWorker) return nullptr;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = toWorker->read.get();
    startup.StartupInfo.hStdOutput = fromWorker->write.get();
    startup.StartupInfo.hStdError = nullptr;
    const InheritedHandles inherited({toWorker->read.get(), fromWorker->write.get()});
    startup.lpAttributeList = inherited.List();

    // The quotes keep a program path with spaces in one piece, so that the worker finds the switch
    // as its first argument. The string is not const because CreateProcessW may write to it.
    std::u16string commandLine = u"\"" + program + u"\" " + FromWide(kJobWorkerArgument);
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | (inherited.List() ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(WideChars(program), WideChars(commandLine), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &started)) {
        return nullptr;
    }
    UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    // Outside the job object the worker would still end with its input, when this process goes.
    if (jobObject != nullptr) AssignProcessToJobObject(jobObject, process.get());
    ResumeThread(thread.get());
    // The worker's own two ends close here on return. Were the reply pipe's write end still open
    // in this process, a read would go on waiting after the worker had died.
    return std::make_unique<Win32JobWorker>(std::move(process), std::move(toWorker->write),
                                            std::move(fromWorker->read));
}

Win32JobWorker::Win32JobWorker(UniqueHandle process, UniqueHandle toWorker, UniqueHandle fromWorker)
    : process_(std::move(process)), toWorker_(std::move(toWorker)), fromWorker_(std::move(fromWorker))
{
}

Win32JobWorker::~Win32JobWorker() { Kill(); }

// A process handle is signalled once the process ends, so a zero wait that times out means it
// still runs.
bool Win32JobWorker::Alive() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::uint64_t Win32JobWorker::CpuMilliseconds() const
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process_.get(), &created, &exited, &kernel, &user)) return 0;
    return Milliseconds(kernel) + Milliseconds(user);
}

void Win32JobWorker::Kill() { TerminateProcess(process_.get(), kKilled); }

bool Win32JobWorker::Exchange(IsolatedJob& job, std::uint64_t cpuBudgetMilliseconds, IsolatedOutcome& outcome)
{
    const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    JobHeader header;
    // With the image at 0x140000000, a function at 0x140012340 travels as 0x12340, and the worker
    // adds its own base.
    header.functionOffset = reinterpret_cast<std::uintptr_t>(job.function) - image;
    header.cpuBudgetMilliseconds = cpuBudgetMilliseconds;
    header.inputSize = job.input.size();
    if (!WriteAll(toWorker_.get(), &header, sizeof header) ||
        !WriteAll(toWorker_.get(), job.input.data(), job.input.size())) {
        return false;
    }
    job.input.Clear();

    ReplyHeader reply;
    // The size is checked before it is used to make room, so a garbled header cannot ask for more
    // than 1 GiB.
    if (!ReadAll(fromWorker_.get(), &reply, sizeof reply) || reply.outputSize > kLargestJobText) return false;
    if (!outcome.output.Resize(static_cast<std::size_t>(reply.outputSize))) return false;
    if (!ReadAll(fromWorker_.get(), outcome.output.data(), outcome.output.size())) return false;
    // Set only after the whole output has arrived, so a reply cut short is not marked finished.
    outcome.status = reply.status;
    outcome.finished = true;
    return true;
}

}  // namespace quillory::win32

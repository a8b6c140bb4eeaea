#include "platform/posix/JobWorker.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace quillory::posix {

namespace {

struct Request {
    IsolatedFunction function = nullptr;
    std::uint64_t inputSize = 0;
    std::uint64_t cpuBudgetMilliseconds = 0;
};

struct Report {
    std::uint32_t status = 0;
    std::uint64_t outputSize = 0;
};

// Up to this much of each shared file is kept when the worker's memory is given back, so that
// ordinary documents find their pages already there.
constexpr std::size_t kKeptSharedBytes = 4u << 20;

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size != 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

bool ReadAllAt(int fd, char* data, std::size_t size, off_t offset)
{
    while (size != 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

template <typename Message>
bool SendMessage(int channel, const Message& message)
{
    for (;;) {
        const ssize_t sent = ::send(channel, &message, sizeof message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return sent == static_cast<ssize_t>(sizeof message);
    }
}

// Closes every descriptor the worker inherited except standard error and the three it uses, so
// that it holds nothing of the parent's open (the browser's pipes, the single-instance socket,
// the signal descriptor), which would keep them open after the parent closed them.
void CloseInheritedDescriptors(std::array<int, 3> kept)
{
    std::sort(kept.begin(), kept.end());
    unsigned first = 3;
    for (const int fd : kept) {
        const auto keep = static_cast<unsigned>(fd);
        if (keep > first) ::close_range(first, keep - 1, 0);
        first = std::max(first, keep + 1);
    }
    ::close_range(first, ~0U, 0);
}

std::uint64_t ProcessorMilliseconds()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<std::uint64_t>(used.tv_sec) * 1000 + static_cast<std::uint64_t>(used.tv_nsec) / 1'000'000;
}

// The kernel sends SIGXCPU, whose default action ends the worker, once its processor time passes
// the soft limit: the time used so far plus the budget, in whole seconds rounded up. The hard limit
// is left alone, since a process may lower it but never raise it again for the next job.
void LimitProcessorTime(std::uint64_t budgetMilliseconds)
{
    rlimit cpu{};
    if (::getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    const rlim_t seconds = (ProcessorMilliseconds() + budgetMilliseconds + 999) / 1000;
    cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, cpu.rlim_max);
    ::setrlimit(RLIMIT_CPU, &cpu);
}

// In the worker: none of the parent's signal handlers, loop or exit work runs here, and only _exit
// leaves. The worker dies with its parent, and ends by itself when the parent closes the channel.
[[noreturn]] void RunWorker(int channel, int input, int output, pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    CloseInheritedDescriptors({channel, input, output});

    for (;;) {
        Request request;
        ssize_t got = 0;
        do {
            got = ::recv(channel, &request, sizeof request, 0);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof request)) ::_exit(0);
        if (request.function == nullptr) {
            ::malloc_trim(0);
            continue;
        }

        LimitProcessorTime(request.cpuBudgetMilliseconds);
        DocumentBytes bytes;
        bytes.ResizeForOverwrite(request.inputSize);
        if (!ReadAllAt(input, bytes.data(), request.inputSize, 0)) ::_exit(1);
        HtmlBuffer text;
        Report report;
        report.status = request.function(std::move(bytes), text);
        report.outputSize = text.size();
        if (!WriteAllAt(output, text.data(), text.size(), 0)) ::_exit(1);
        text.Release();
        if (!SendMessage(channel, report)) ::_exit(0);
    }
}

void KillAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void TrimSharedFile(int fd)
{
    struct stat attributes {};
    if (::fstat(fd, &attributes) == 0 && attributes.st_size > static_cast<off_t>(kKeptSharedBytes)) {
        while (::ftruncate(fd, static_cast<off_t>(kKeptSharedBytes)) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

JobWorker::JobWorker(pid_t pid, UniqueFd channel, UniqueFd input, UniqueFd output)
    : pid_(pid), channel_(std::move(channel)), input_(std::move(input)), output_(std::move(output))
{
}

std::unique_ptr<JobWorker> JobWorker::Start()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    UniqueFd channel(ends[0]);
    UniqueFd workerEnd(ends[1]);
    UniqueFd input(::memfd_create("quillory-job-input", MFD_CLOEXEC));
    UniqueFd output(::memfd_create("quillory-job-output", MFD_CLOEXEC));
    if (!input || !output) return nullptr;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) RunWorker(workerEnd.Get(), input.Get(), output.Get(), parent);
    if (pid < 0) return nullptr;
    return std::make_unique<JobWorker>(pid, std::move(channel), std::move(input), std::move(output));
}

JobWorker::~JobWorker() { KillAndReap(pid_); }

bool JobWorker::Send(const IsolatedJob& job, std::uint64_t cpuBudgetMilliseconds)
{
    const Request request{job.function, job.input.size(), cpuBudgetMilliseconds};
    inputSize_ = job.input.size();
    return WriteAllAt(input_.Get(), job.input.data(), job.input.size(), 0) && SendMessage(channel_.Get(), request);
}

JobWorker::Reply JobWorker::Receive(IsolatedOutcome& outcome)
{
    Report report;
    ssize_t got = 0;
    do {
        got = ::recv(channel_.Get(), &report, sizeof report, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Reply::Pending;
    if (got != static_cast<ssize_t>(sizeof report)) return Reply::Died;

    outcome = IsolatedOutcome{};
    if (outcome.output.Resize(report.outputSize) &&
        ReadAllAt(output_.Get(), outcome.output.data(), report.outputSize, 0)) {
        outcome.finished = true;
        outcome.status = report.status;
    } else {
        outcome.output.Release();
    }
    holdsLargeJob_ = std::max(inputSize_, report.outputSize) > kKeptSharedBytes;
    return Reply::Finished;
}

// A request without a function asks the worker to give its free heap back; it does not answer.
void JobWorker::ReleaseMemory()
{
    if (!holdsLargeJob_) return;
    holdsLargeJob_ = false;
    TrimSharedFile(input_.Get());
    TrimSharedFile(output_.Get());
    SendMessage(channel_.Get(), Request{});
}

}  // namespace quillory::posix

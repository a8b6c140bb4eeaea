#include "platform/posix/ForkedRunner.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

namespace {

constexpr int kWriteFailed = 3;

// The child's report: the job's status, then its output, in the shared file.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size != 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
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

// In the child: nothing of the parent's loop runs here, and only _exit leaves, so that no handler
// or buffer of the parent's runs twice. The kernel sends SIGXCPU at the budget (whole seconds,
// rounded up) and SIGKILL a second later; the child also dies with its parent.
[[noreturn]] void RunChild(const IsolatedJob& job, int output, std::uint64_t cpuBudgetMilliseconds, pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::signal(SIGXCPU, SIG_DFL);
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlim_t seconds = (cpuBudgetMilliseconds + 999) / 1000;
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);

    HtmlBuffer text;
    const std::uint32_t status = job(text);
    if (!WriteAll(output, reinterpret_cast<const char*>(&status), sizeof status) ||
        !WriteAll(output, text.data(), text.size())) {
        ::_exit(kWriteFailed);
    }
    ::_exit(0);
}

IsolatedOutcome ReadOutcome(int output)
{
    IsolatedOutcome outcome;
    struct stat attributes {};
    std::uint32_t status = 0;
    if (::fstat(output, &attributes) != 0 || attributes.st_size < static_cast<off_t>(sizeof status)) return outcome;
    if (!ReadAllAt(output, reinterpret_cast<char*>(&status), sizeof status, 0)) return outcome;
    const auto size = static_cast<std::size_t>(attributes.st_size) - sizeof status;
    if (!outcome.output.Resize(size) || !ReadAllAt(output, outcome.output.data(), size, sizeof status)) {
        outcome.output.Release();
        return outcome;
    }
    outcome.finished = true;
    outcome.status = status;
    return outcome;
}

IsolatedOutcome RunInPlace(const IsolatedJob& job)
{
    IsolatedOutcome outcome;
    outcome.status = job(outcome.output);
    outcome.finished = true;
    return outcome;
}

// A job whose completion was already given; destroying it does nothing.
class FinishedTask final : public IsolatedTask {};

class ChildTask final : public IsolatedTask {
public:
    ChildTask(EventLoop& loop, pid_t pid, UniqueFd output, UniqueFd exitWatch, IsolatedCompletion done)
        : loop_(loop), pid_(pid), output_(std::move(output)), exitWatch_(std::move(exitWatch)), done_(std::move(done))
    {
        watch_ = loop_.Watch(exitWatch_.Get(), POLLIN, [this](short) { OnExit(); });
    }
    ChildTask(const ChildTask&) = delete;
    ChildTask& operator=(const ChildTask&) = delete;

    // An abandoned child is killed and reaped at once: it only ever computes, so it ends at once.
    ~ChildTask() override
    {
        if (watch_ != 0) loop_.StopWatching(watch_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

private:
    void OnExit()
    {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0) return;
        loop_.StopWatching(watch_);
        watch_ = 0;
        pid_ = -1;
        IsolatedOutcome outcome;
        if (reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) outcome = ReadOutcome(output_.Get());
        output_.Reset();
        exitWatch_.Reset();
        // The completion may destroy this task: it is the last thing done here.
        const IsolatedCompletion done = std::move(done_);
        done(std::move(outcome));
    }

    EventLoop& loop_;
    pid_t pid_;
    UniqueFd output_;
    UniqueFd exitWatch_;
    IsolatedCompletion done_;
    EventLoop::Id watch_ = 0;
};

}  // namespace

// When the child cannot be made the job runs here, as it would without isolation.
std::unique_ptr<IsolatedTask> ForkedRunner::Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                                IsolatedCompletion done)
{
    UniqueFd output(::memfd_create("quillory-render", MFD_CLOEXEC));
    const pid_t parent = ::getpid();
    const pid_t pid = output ? ::fork() : -1;
    if (pid == 0) RunChild(job, output.Get(), cpuBudgetMilliseconds, parent);
    UniqueFd exitWatch(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1);
    if (pid > 0 && !exitWatch) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!exitWatch) {
        done(RunInPlace(job));
        return std::make_unique<FinishedTask>();
    }
    return std::make_unique<ChildTask>(loop_, pid, std::move(output), std::move(exitWatch), std::move(done));
}

}  // namespace quillory::posix

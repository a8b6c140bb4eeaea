#include "platform/posix/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace quillory::posix {

namespace {

constexpr std::chrono::milliseconds kReapInterval{20};

// Releases the spawn file actions however starting ends.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// The reader blocks SIGINT and SIGTERM to read them from its loop and ignores SIGPIPE; a child must
// not inherit either, or it could not be asked to end, and would not end on a closed pipe.
class SpawnAttributes {
public:
    explicit SpawnAttributes(bool ownProcessGroup)
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t signals;
        sigemptyset(&signals);
        ::posix_spawnattr_setsigmask(&attributes_, &signals);
        sigaddset(&signals, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &signals);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownProcessGroup) {
            ::posix_spawnattr_setpgroup(&attributes_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        ::posix_spawnattr_setflags(&attributes_, flags);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    [[nodiscard]] const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

// The strings as the C array posix_spawn takes, valid while they are.
std::vector<char*> NullTerminated(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// Both ends of the pipe are close-on-exec; the child gets the write end as its standard output
// through dup2, which clears that flag on the copy only.
int StartProcess(const std::vector<std::string>& arguments, const ProcessOptions& options, StartedProcess& started)
{
    if (arguments.empty()) return EINVAL;
    SpawnActions actions;
    if (int error = ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0)) {
        return error;
    }
    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (options.captureOutput) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
        readEnd.Reset(ends[0]);
        writeEnd.Reset(ends[1]);
        if (int error = ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO)) {
            return error;
        }
    }
    for (const auto& [ours, theirs] : options.descriptors) {
        if (int error = ::posix_spawn_file_actions_adddup2(actions.Get(), ours, theirs)) return error;
    }

    const std::vector<char*> argv = NullTerminated(arguments);
    std::vector<char*> envp;
    if (options.environment) envp = NullTerminated(*options.environment);
    pid_t pid = -1;
    const SpawnAttributes attributes(options.ownProcessGroup);
    if (int error = ::posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(),
                                   options.environment ? envp.data() : environ)) {
        return error;
    }

    started.pid = pid;
    started.output = std::move(readEnd);
    return 0;
}

// Children still running when the reaper goes are left to the system, which collects them when
// this process ends; a link handed to the desktop should still open.
ChildReaper::~ChildReaper()
{
    if (timer_ != 0) loop_.CancelTimer(timer_);
}

void ChildReaper::Reap(pid_t pid, Exited exited)
{
    children_.push_back({pid, std::move(exited)});
    if (timer_ == 0) timer_ = loop_.AddTimer(kReapInterval, true, [this] { Poll(); });
}

void ChildReaper::Forget(pid_t pid)
{
    std::erase_if(children_, [pid](const Child& child) { return child.pid == pid; });
}

void ChildReaper::Poll()
{
    struct Exit {
        int status = 0;
        Exited exited;
    };
    std::vector<Exit> exits;
    for (auto child = children_.begin(); child != children_.end();) {
        int status = 0;
        const pid_t result = ::waitpid(child->pid, &status, WNOHANG);
        if (result == 0 || (result < 0 && errno == EINTR)) {
            ++child;
            continue;
        }
        if (child->exited) exits.push_back({result < 0 ? -1 : status, std::move(child->exited)});
        child = children_.erase(child);
    }
    if (children_.empty() && timer_ != 0) {
        loop_.CancelTimer(timer_);
        timer_ = 0;
    }
    // Called last: a callback may start the next child or destroy its owner.
    for (Exit& exit : exits) exit.exited(exit.status);
}

}  // namespace quillory::posix

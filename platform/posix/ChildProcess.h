#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

struct StartedProcess {
    pid_t pid = -1;
    UniqueFd output;  // the read end of its standard output, when it was asked for
};

struct ProcessOptions {
    // Its standard output a pipe whose read end comes back in StartedProcess::output.
    bool captureOutput = false;
    // Descriptors of ours, {ours, its number in the child}: ours must be close-on-exec and above
    // every number the child is given, so that each copy is a real one.
    std::vector<std::pair<int, int>> descriptors;
    // A process group of its own, so that a terminal's interrupt reaches only us, and the whole
    // group can be ended with it.
    bool ownProcessGroup = false;
    // Its environment as "NAME=value" entries; this process's own when not given.
    std::optional<std::vector<std::string>> environment;
};

// Starts a program (found on PATH unless the name holds a '/') with exactly these arguments
// (argv[0] included), never through a shell, so no argument can become a command or an option it
// was not meant to be. Its standard input is the null device; it starts with an empty signal mask
// and SIGPIPE's default action, whatever this process blocks or ignores. Returns the errno value
// of the failure, or 0.
int StartProcess(const std::vector<std::string>& arguments, const ProcessOptions& options, StartedProcess& started);

// Collects the exit of children on the loop, without ever waiting for one: each is asked for
// without blocking on a short repeating timer while any remain.
class ChildReaper {
public:
    using Exited = std::function<void(int status)>;  // the status as waitpid reports it

    explicit ChildReaper(EventLoop& loop) : loop_(loop) {}
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;
    ~ChildReaper();

    void Reap(pid_t pid, Exited exited = nullptr);
    // Stops waiting for the child: the caller reaps it itself.
    void Forget(pid_t pid);

private:
    struct Child {
        pid_t pid = -1;
        Exited exited;
    };

    void Poll();

    EventLoop& loop_;
    std::vector<Child> children_;
    EventLoop::Id timer_ = 0;
};

}  // namespace quillory::posix

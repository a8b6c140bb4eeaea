#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

struct StartedProcess {
    pid_t pid = -1;
    UniqueFd output;  // the read end of its standard output, when it was asked for
};

// Starts a program found on PATH with exactly these arguments (argv[0] included), never through a
// shell, so no argument can become a command or an option it was not meant to be. Its standard
// input is the null device. Returns the errno value of the failure, or 0.
int StartProcess(const std::vector<std::string>& arguments, bool captureOutput, StartedProcess& started);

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

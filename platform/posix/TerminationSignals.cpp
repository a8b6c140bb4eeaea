#include "platform/posix/TerminationSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

namespace quillory::posix {

namespace {

sigset_t Signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

// Without a signalfd the signals keep their default action, which ends the process at once.
TerminationSignals::TerminationSignals(EventLoop& loop, std::function<void()> requested)
    : loop_(loop), requested_(std::move(requested))
{
    const sigset_t signals = Signals();
    fd_.Reset(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd_) return;
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    watch_ = loop_.Watch(fd_.Get(), POLLIN, [this](short) {
        signalfd_siginfo info{};
        bool arrived = false;
        while (::read(fd_.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) arrived = true;
        if (arrived && requested_) requested_();
    });
}

TerminationSignals::~TerminationSignals()
{
    if (!fd_) return;
    loop_.StopWatching(watch_);
    // A request that came too late to be handled is dropped here rather than killing the process
    // the moment the signals are let through again.
    signalfd_siginfo info{};
    while (::read(fd_.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    const sigset_t signals = Signals();
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace quillory::posix

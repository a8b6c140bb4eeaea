#pragma once

#include <functional>

#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

// SIGINT and SIGTERM as events on the loop: while this object lives they are blocked for the
// process and read from a signalfd, so that a request to end is handled between two events like
// any other, never in the middle of one. Children started with a cleared signal mask are unaffected.
class TerminationSignals {
public:
    TerminationSignals(EventLoop& loop, std::function<void()> requested);
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals();

private:
    EventLoop& loop_;
    std::function<void()> requested_;
    UniqueFd fd_;
    EventLoop::Id watch_ = 0;
};

}  // namespace quillory::posix

#pragma once

#include <cstdint>
#include <memory>

#include "platform/IsolatedRunner.h"
#include "platform/posix/EventLoop.h"

namespace quillory::posix {

// Runs each job in a forked child of this process, which sees the job's input as it was at the
// fork without a copy, writes its output into an anonymous shared file and is killed by the
// kernel at its processor-time budget. The end of the child is watched on the loop, so the loop
// goes on answering meanwhile, and killing the child gives all its memory back at once.
class ForkedRunner final : public IsolatedRunner {
public:
    explicit ForkedRunner(EventLoop& loop) : loop_(loop) {}

    std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                      IsolatedCompletion done) override;

private:
    EventLoop& loop_;
};

}  // namespace quillory::posix

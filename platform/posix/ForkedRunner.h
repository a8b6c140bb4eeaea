#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/IsolatedRunner.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/JobWorker.h"

namespace quillory::posix {

// Runs each job in a worker process forked from this one, which the kernel stops at the job's
// processor-time budget. The worker's end of the job is watched on the loop, so the loop goes on
// answering meanwhile. One idle worker is kept for the next job; a worker whose job was stopped or
// abandoned is killed, which gives all its memory back at once, and another is forked a moment
// later, while the loop is idle. An idle worker gives back what a large job left after a while.
// A job also ends, as one stopped at its budget, when it has run three times its budget on the
// clock (at least `shortestWallClockLimit`), since a stopped or starved worker spends no
// processor time.
class ForkedRunner final : public IsolatedRunner {
public:
    static constexpr std::chrono::milliseconds kShortestWallClockLimit{5000};

    // Forks the first worker now, while this process is small.
    explicit ForkedRunner(EventLoop& loop, std::chrono::milliseconds shortestWallClockLimit = kShortestWallClockLimit);
    ForkedRunner(const ForkedRunner&) = delete;
    ForkedRunner& operator=(const ForkedRunner&) = delete;
    ~ForkedRunner() override;

    std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                      IsolatedCompletion done) override;

    // For the tasks: a worker whose job ended well, and the loss of one.
    void GiveBack(std::unique_ptr<JobWorker> worker);
    void ReplaceLater();

private:
    void KeepIdle(std::unique_ptr<JobWorker> worker);
    std::unique_ptr<JobWorker> TakeIdle();

    EventLoop& loop_;
    std::chrono::milliseconds shortestWallClockLimit_;
    std::unique_ptr<JobWorker> idle_;
    EventLoop::Id idleWatch_ = 0;
    EventLoop::Id replaceTimer_ = 0;
    EventLoop::Id releaseTimer_ = 0;
};

}  // namespace quillory::posix

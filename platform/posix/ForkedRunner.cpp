#include "platform/posix/ForkedRunner.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace quillory::posix {

namespace {

// Long enough that a burst of loads, each abandoning the last, forks on demand rather than here.
constexpr std::chrono::milliseconds kReplaceDelay{500};
constexpr std::chrono::milliseconds kReleaseDelay{2000};
// A job waits on the clock this many times its processor budget: room for a machine busy with
// other work, while a worker that gets no time at all still ends the job.
constexpr std::uint64_t kWallClockPerCpuTime = 3;

IsolatedOutcome RunInPlace(IsolatedJob& job)
{
    IsolatedOutcome outcome;
    outcome.status = job(outcome.output);
    outcome.finished = true;
    return outcome;
}

// A job whose completion was already given; destroying it does nothing.
class FinishedTask final : public IsolatedTask {};

class WorkerTask final : public IsolatedTask {
public:
    WorkerTask(ForkedRunner& runner, EventLoop& loop, std::unique_ptr<JobWorker> worker, IsolatedCompletion done,
               std::chrono::milliseconds wallClockLimit)
        : runner_(runner), loop_(loop), worker_(std::move(worker)), done_(std::move(done))
    {
        watch_ = loop_.Watch(worker_->Channel(), POLLIN, [this](short) { OnReady(); });
        overdue_ = loop_.AddTimer(wallClockLimit, false, [this] {
            overdue_ = 0;
            OnOverdue();
        });
    }
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

    // An abandoned job's worker is killed and reaped at once: it only ever computes, so it ends at
    // once, and its work and memory go with it.
    ~WorkerTask() override
    {
        if (watch_ != 0) loop_.StopWatching(watch_);
        if (overdue_ != 0) loop_.CancelTimer(overdue_);
        if (!worker_) return;
        worker_.reset();
        runner_.ReplaceLater();
    }

private:
    void OnReady()
    {
        IsolatedOutcome outcome;
        const JobWorker::Reply reply = worker_->Receive(outcome);
        if (reply == JobWorker::Reply::Pending) return;
        loop_.StopWatching(watch_);
        watch_ = 0;
        loop_.CancelTimer(overdue_);
        overdue_ = 0;
        if (reply == JobWorker::Reply::Finished) {
            runner_.GiveBack(std::move(worker_));
        } else {
            worker_.reset();
            runner_.ReplaceLater();
        }
        // The completion may destroy this task: it is the last thing done here.
        const IsolatedCompletion done = std::move(done_);
        done(std::move(outcome));
    }

    // A worker that was stopped (SIGSTOP) or gets no processor time uses none of its budget, so the
    // kernel would never end it: past its time on the clock the job ends as one stopped.
    void OnOverdue()
    {
        loop_.StopWatching(watch_);
        watch_ = 0;
        worker_.reset();
        runner_.ReplaceLater();
        const IsolatedCompletion done = std::move(done_);
        done(IsolatedOutcome{});
    }

    ForkedRunner& runner_;
    EventLoop& loop_;
    std::unique_ptr<JobWorker> worker_;
    IsolatedCompletion done_;
    EventLoop::Id watch_ = 0;
    EventLoop::Id overdue_ = 0;
};

}  // namespace

ForkedRunner::ForkedRunner(EventLoop& loop, std::chrono::milliseconds shortestWallClockLimit)
    : loop_(loop), shortestWallClockLimit_(shortestWallClockLimit)
{
    KeepIdle(JobWorker::Start());
}

ForkedRunner::~ForkedRunner()
{
    if (replaceTimer_ != 0) loop_.CancelTimer(replaceTimer_);
    TakeIdle();
}

// When no worker can be made the job runs here, as it would without isolation.
std::unique_ptr<IsolatedTask> ForkedRunner::Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                                IsolatedCompletion done)
{
    std::unique_ptr<JobWorker> worker = TakeIdle();
    if (!worker) worker = JobWorker::Start();
    if (worker && !worker->Send(job, cpuBudgetMilliseconds)) {
        // An idle worker that died unnoticed: one fresh try.
        worker = JobWorker::Start();
        if (worker && !worker->Send(job, cpuBudgetMilliseconds)) worker.reset();
    }
    if (!worker) {
        done(RunInPlace(job));
        return std::make_unique<FinishedTask>();
    }
    const std::chrono::milliseconds limit =
        std::max(shortestWallClockLimit_, std::chrono::milliseconds(cpuBudgetMilliseconds * kWallClockPerCpuTime));
    return std::make_unique<WorkerTask>(*this, loop_, std::move(worker), std::move(done), limit);
}

// One idle worker is enough: jobs run one at a time but for a moment while a load replaces another.
void ForkedRunner::GiveBack(std::unique_ptr<JobWorker> worker)
{
    if (!idle_) KeepIdle(std::move(worker));
}

void ForkedRunner::ReplaceLater()
{
    if (idle_ || replaceTimer_ != 0) return;
    replaceTimer_ = loop_.AddTimer(kReplaceDelay, false, [this] {
        replaceTimer_ = 0;
        if (!idle_) KeepIdle(JobWorker::Start());
    });
}

// An idle worker never writes, so anything on its channel is its death (killed from outside, out
// of memory): it is reaped then, and replaced.
void ForkedRunner::KeepIdle(std::unique_ptr<JobWorker> worker)
{
    if (!worker) return;
    idle_ = std::move(worker);
    idleWatch_ = loop_.Watch(idle_->Channel(), POLLIN, [this](short) {
        TakeIdle();
        ReplaceLater();
    });
    releaseTimer_ = loop_.AddTimer(kReleaseDelay, false, [this] {
        releaseTimer_ = 0;
        if (idle_) idle_->ReleaseMemory();
    });
}

std::unique_ptr<JobWorker> ForkedRunner::TakeIdle()
{
    if (idleWatch_ != 0) loop_.StopWatching(idleWatch_);
    if (releaseTimer_ != 0) loop_.CancelTimer(releaseTimer_);
    idleWatch_ = 0;
    releaseTimer_ = 0;
    return std::move(idle_);
}

}  // namespace quillory::posix

#include "platform/win32/Win32ProcessRunner.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/MessageWindow.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32JobWorker.h"

namespace quillory::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuilloryJobWorkers";
constexpr UINT kJobEnded = WM_APP + 0x52;
constexpr UINT_PTR kLimitTimer = 1;
constexpr UINT kLimitCheckMilliseconds = 100;
// The reader's own count of a worker's processor time starts when the job is handed over, and
// takes in the start of a fresh worker; the worker's own, exact, count stops the job first.
constexpr std::uint64_t kCpuAllowanceMilliseconds = 500;

IsolatedOutcome RunInPlace(IsolatedJob& job)
{
    IsolatedOutcome outcome;
    outcome.status = job(outcome.output);
    outcome.finished = true;
    return outcome;
}

// Limits every worker's memory, keeps a crash from waiting for a report, and ends the workers
// when its last handle closes, which is when the reader ends, however it ends.
UniqueHandle MakeJobObject(std::uint64_t memoryBytes)
{
    UniqueHandle object(CreateJobObjectW(nullptr, nullptr));
    if (!object) return object;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                              JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(memoryBytes);
    SetInformationJobObject(object.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return object;
}

}  // namespace

// Shared by the thread that waits for the worker, which fills `outcome`, and the loop's thread,
// which alone touches the rest.
struct Win32ProcessRunner::Job {
    std::uint64_t id = 0;
    HWND window = nullptr;
    std::shared_ptr<Win32JobWorker> worker;
    IsolatedJob job;
    std::uint64_t cpuBudgetMilliseconds = 0;
    std::mutex lock;
    IsolatedOutcome outcome;  // under `lock`
    bool finished = false;    // under `lock`: the worker answered

    IsolatedCompletion done;
    std::uint64_t cpuAtStart = 0;
    ULONGLONG startedAt = 0;
    std::uint64_t wallClockMilliseconds = 0;
};

// The runner's state, which its tasks reach only while the runner is there. Touched on the
// loop's thread only.
struct Win32ProcessRunner::State {
    Limits limits;
    HWND window = nullptr;
    UniqueHandle jobObject;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<Job>> running;
    std::shared_ptr<Win32JobWorker> idle;

    ~State()
    {
        if (window != nullptr) DestroyWindow(window);
        for (const auto& [id, job] : running) job->worker->Kill();
    }

    std::shared_ptr<Win32JobWorker> TakeWorker();
    void GiveBack(Job& job);
    void Forget(std::uint64_t id);
    void Deliver(std::uint64_t id);
    void CheckLimits();
};

namespace {

class FinishedTask final : public IsolatedTask {};

class WorkerTask final : public IsolatedTask {
public:
    WorkerTask(std::weak_ptr<Win32ProcessRunner::State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    ~WorkerTask() override
    {
        if (const auto state = state_.lock()) state->Forget(id_);
    }

private:
    std::weak_ptr<Win32ProcessRunner::State> state_;
    std::uint64_t id_;
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<Win32ProcessRunner::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state != nullptr && message == kJobEnded) {
        state->Deliver(static_cast<std::uint64_t>(wParam));
        return 0;
    }
    if (state != nullptr && message == WM_TIMER && wParam == kLimitTimer) {
        state->CheckLimits();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The thread's only reference to the job is the one it was started with; it lets go at its end.
DWORD WINAPI WaitForWorker(LPVOID parameter)
{
    const std::unique_ptr<std::shared_ptr<Win32ProcessRunner::Job>> held(
        static_cast<std::shared_ptr<Win32ProcessRunner::Job>*>(parameter));
    Win32ProcessRunner::Job& job = **held;
    IsolatedOutcome outcome;
    const bool answered = job.worker->Exchange(job.job, job.cpuBudgetMilliseconds, outcome);
    {
        const std::lock_guard<std::mutex> guard(job.lock);
        job.outcome = std::move(outcome);
        job.finished = answered;
    }
    PostMessageW(job.window, kJobEnded, static_cast<WPARAM>(job.id), 0);
    return 0;
}

}  // namespace

Win32ProcessRunner::Win32ProcessRunner(HINSTANCE instance, Limits limits) : state_(std::make_shared<State>())
{
    state_->limits = limits;
    state_->jobObject = MakeJobObject(limits.workerMemoryBytes);
    state_->window = CreateMessageWindow(instance, kClassName, &Procedure, state_.get());
}

Win32ProcessRunner::~Win32ProcessRunner() = default;

// Without a window, a worker or a thread the job runs here, as it would without isolation.
std::unique_ptr<IsolatedTask> Win32ProcessRunner::Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                                      IsolatedCompletion done)
{
    State& state = *state_;
    std::shared_ptr<Win32JobWorker> worker = state.window != nullptr ? state.TakeWorker() : nullptr;
    if (!worker) {
        done(RunInPlace(job));
        return std::make_unique<FinishedTask>();
    }

    auto running = std::make_shared<Job>();
    running->id = state.nextId++;
    running->window = state.window;
    running->worker = std::move(worker);
    running->job = std::move(job);
    running->cpuBudgetMilliseconds = cpuBudgetMilliseconds;
    running->done = std::move(done);
    running->cpuAtStart = running->worker->CpuMilliseconds();
    running->startedAt = GetTickCount64();
    running->wallClockMilliseconds =
        cpuBudgetMilliseconds * state.limits.wallClockFactor + state.limits.wallClockExtraMilliseconds;

    auto* parameter = new std::shared_ptr<Job>(running);  // NOLINT(cppcoreguidelines-owning-memory): the thread's
    const UniqueHandle thread(CreateThread(nullptr, 0, &WaitForWorker, parameter, 0, nullptr));
    if (!thread) {
        delete parameter;  // NOLINT(cppcoreguidelines-owning-memory)
        running->worker->Kill();
        IsolatedOutcome outcome = RunInPlace(running->job);
        const IsolatedCompletion completion = std::move(running->done);
        completion(std::move(outcome));
        return std::make_unique<FinishedTask>();
    }
    state.running.emplace(running->id, running);
    SetTimer(state.window, kLimitTimer, kLimitCheckMilliseconds, nullptr);
    return std::make_unique<WorkerTask>(state_, running->id);
}

// An idle worker that ended meanwhile (killed from outside) is replaced.
std::shared_ptr<Win32JobWorker> Win32ProcessRunner::State::TakeWorker()
{
    std::shared_ptr<Win32JobWorker> worker = std::move(idle);
    if (worker && worker->Alive()) return worker;
    return Win32JobWorker::Start(jobObject.get());
}

// One idle worker is enough: jobs run one at a time but for a moment while a load replaces
// another; a second one is ended.
void Win32ProcessRunner::State::GiveBack(Job& job)
{
    std::shared_ptr<Win32JobWorker> worker = std::move(job.worker);
    if (!idle) idle = std::move(worker);
}

// An abandoned job's worker is killed: it only ever computes, so its work and memory end with it.
// Its completion is let go here, on the loop's thread, whatever the waiting thread still holds.
void Win32ProcessRunner::State::Forget(std::uint64_t id)
{
    const auto found = running.find(id);
    if (found == running.end()) return;
    found->second->done = nullptr;
    found->second->worker->Kill();
    running.erase(found);
    if (running.empty() && window != nullptr) KillTimer(window, kLimitTimer);
}

// The completion is the last thing done, since it may start or abandon jobs.
void Win32ProcessRunner::State::Deliver(std::uint64_t id)
{
    const auto found = running.find(id);
    if (found == running.end()) return;
    const std::shared_ptr<Job> job = found->second;
    const IsolatedCompletion done = std::move(job->done);
    running.erase(found);
    if (running.empty() && window != nullptr) KillTimer(window, kLimitTimer);

    IsolatedOutcome outcome;
    bool finished = false;
    {
        const std::lock_guard<std::mutex> guard(job->lock);
        finished = job->finished;
        if (finished) outcome = std::move(job->outcome);
    }
    if (finished) {
        GiveBack(*job);
    } else {
        job->worker->Kill();
    }
    if (done) done(std::move(outcome));
}

// Past either limit the worker is killed and the job reported as stopped at once; whatever its
// waiting thread reports afterwards finds no job.
void Win32ProcessRunner::State::CheckLimits()
{
    std::vector<std::shared_ptr<Job>> over;
    const ULONGLONG now = GetTickCount64();
    for (const auto& [id, job] : running) {
        const std::uint64_t cpu = job->worker->CpuMilliseconds() - job->cpuAtStart;
        const bool overBudget = cpu > job->cpuBudgetMilliseconds + kCpuAllowanceMilliseconds;
        if (overBudget || now - job->startedAt > job->wallClockMilliseconds) over.push_back(job);
    }
    for (const std::shared_ptr<Job>& job : over) {
        job->worker->Kill();
        const IsolatedCompletion done = std::move(job->done);
        running.erase(job->id);
        if (running.empty() && window != nullptr) KillTimer(window, kLimitTimer);
        if (done) done(IsolatedOutcome{});
    }
}

}  // namespace quillory::win32

#include "platform/win32/Win32ThreadRunner.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/UniqueHandle.h"

namespace quillory::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuilloryIsolatedJobs";
constexpr UINT kJobEnded = WM_APP + 0x51;
constexpr UINT_PTR kBudgetTimer = 1;
constexpr UINT kBudgetCheckMilliseconds = 100;

std::uint64_t Milliseconds(const FILETIME& time)
{
    return ((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10'000;
}

}  // namespace

// Shared by the job's thread, which fills `outcome`, and the window thread, which alone touches
// the rest.
struct Win32ThreadRunner::Job {
    IsolatedJob job;
    HWND window = nullptr;
    std::uint64_t id = 0;
    std::mutex lock;
    IsolatedOutcome outcome;  // under `lock`
    bool ended = false;       // under `lock`

    IsolatedCompletion done;
    std::uint64_t cpuBudgetMilliseconds = 0;
    UniqueHandle thread;
};

class Win32ThreadRunner::Task final : public IsolatedTask {
public:
    Task(Win32ThreadRunner& runner, std::uint64_t id) : runner_(runner), id_(id) {}
    ~Task() override { runner_.Forget(id_); }

private:
    Win32ThreadRunner& runner_;
    std::uint64_t id_;
};

Win32ThreadRunner::Win32ThreadRunner(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32ThreadRunner::~Win32ThreadRunner()
{
    if (window_ != nullptr) DestroyWindow(window_);
}

// The thread's only reference to the job is the one it was started with; it lets go at its end.
static DWORD WINAPI RunJobThread(LPVOID parameter)
{
    std::unique_ptr<std::shared_ptr<Win32ThreadRunner::Job>> held(
        static_cast<std::shared_ptr<Win32ThreadRunner::Job>*>(parameter));
    Win32ThreadRunner::Job& job = **held;
    IsolatedOutcome outcome;
    outcome.status = job.job(outcome.output);
    outcome.finished = true;
    {
        const std::lock_guard<std::mutex> guard(job.lock);
        job.outcome = std::move(outcome);
        job.ended = true;
    }
    PostMessageW(job.window, kJobEnded, static_cast<WPARAM>(job.id), 0);
    return 0;
}

// Without a window or a thread the job runs here, as it would without isolation.
std::unique_ptr<IsolatedTask> Win32ThreadRunner::Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                                     IsolatedCompletion done)
{
    const std::uint64_t id = nextId_++;
    auto state = std::make_shared<Job>();
    state->job = std::move(job);
    state->window = window_;
    state->id = id;
    state->done = std::move(done);
    state->cpuBudgetMilliseconds = cpuBudgetMilliseconds;

    if (window_ != nullptr) {
        auto* parameter = new std::shared_ptr<Job>(state);  // NOLINT(cppcoreguidelines-owning-memory): the thread's
        state->thread.reset(CreateThread(nullptr, 0, &RunJobThread, parameter, 0, nullptr));
        if (state->thread) {
            jobs_.emplace(id, std::move(state));
            SetTimer(window_, kBudgetTimer, kBudgetCheckMilliseconds, nullptr);
            return std::make_unique<Task>(*this, id);
        }
        delete parameter;  // NOLINT(cppcoreguidelines-owning-memory)
    }
    IsolatedOutcome outcome;
    outcome.status = state->job(outcome.output);
    outcome.finished = true;
    state->done(std::move(outcome));
    return std::make_unique<Task>(*this, 0);
}

// A job still running keeps its state alive; its completion is let go here all the same, so that
// what the completion holds is released on the window thread and not on the job's.
void Win32ThreadRunner::Forget(std::uint64_t id)
{
    const auto found = jobs_.find(id);
    if (found == jobs_.end()) return;
    found->second->done = nullptr;
    jobs_.erase(found);
    if (jobs_.empty() && window_ != nullptr) KillTimer(window_, kBudgetTimer);
}

// Called on the window thread; the completion is the last thing done, since it may abandon jobs.
void Win32ThreadRunner::Deliver(std::uint64_t id, bool finished)
{
    const auto found = jobs_.find(id);
    if (found == jobs_.end()) return;
    const std::shared_ptr<Job> job = found->second;
    const IsolatedCompletion done = std::move(job->done);
    Forget(id);
    IsolatedOutcome outcome;
    if (finished) {
        const std::lock_guard<std::mutex> guard(job->lock);
        outcome = std::move(job->outcome);
    }
    done(std::move(outcome));
}

void Win32ThreadRunner::CheckBudgets()
{
    std::vector<std::uint64_t> over;
    for (const auto& [id, job] : jobs_) {
        FILETIME created{};
        FILETIME exited{};
        FILETIME kernel{};
        FILETIME user{};
        if (!GetThreadTimes(job->thread.get(), &created, &exited, &kernel, &user)) continue;
        if (Milliseconds(kernel) + Milliseconds(user) > job->cpuBudgetMilliseconds) over.push_back(id);
    }
    for (const std::uint64_t id : over) Deliver(id, false);
}

LRESULT CALLBACK Win32ThreadRunner::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* runner = reinterpret_cast<Win32ThreadRunner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (runner != nullptr && message == kJobEnded) {
        runner->Deliver(static_cast<std::uint64_t>(wParam), true);
        return 0;
    }
    if (runner != nullptr && message == WM_TIMER && wParam == kBudgetTimer) {
        runner->CheckBudgets();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quillory::win32

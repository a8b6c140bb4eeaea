#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/IsolatedRunner.h"

namespace quillory::win32 {

// Runs each job on a thread of its own and hands its end to the window thread through a
// message-only window. A thread cannot be stopped safely (it may hold the heap's lock), so a job
// over its processor budget is reported as stopped at once and its thread is left to end by
// itself; whatever it gives back then, or after its task was abandoned, is dropped.
class Win32ThreadRunner final : public IsolatedRunner {
public:
    explicit Win32ThreadRunner(HINSTANCE instance);
    Win32ThreadRunner(const Win32ThreadRunner&) = delete;
    Win32ThreadRunner& operator=(const Win32ThreadRunner&) = delete;
    ~Win32ThreadRunner() override;

    std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                      IsolatedCompletion done) override;

    struct Job;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Deliver(std::uint64_t id, bool finished);
    void CheckBudgets();
    void Forget(std::uint64_t id);

    class Task;

    HWND window_ = nullptr;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Job>> jobs_;
};

}  // namespace quillory::win32

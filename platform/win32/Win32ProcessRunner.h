#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/IsolatedRunner.h"

namespace quillory::win32 {

// Runs each job in a worker process of this same program (Win32JobWorker), so that a job that
// runs away or crashes costs only its worker: past its processor budget the worker ends itself,
// and the reader kills it too past the budget or past a limit of plain time (a worker that was
// stopped or never got the processor). A job that was stopped, crashed or was abandoned takes its
// worker with it, and all its memory; one idle worker is kept for the next job, and another is
// started when a job needs one. Every worker is in one job object that limits its memory and
// ends it when the reader ends. A thread of the reader's waits for each job's result and hands
// its end to the loop's thread through a message-only window.
class Win32ProcessRunner final : public IsolatedRunner {
public:
    struct Limits {
        // Plain time a job may take: this many times its processor budget, and this much more.
        std::uint64_t wallClockFactor = 5;
        std::uint64_t wallClockExtraMilliseconds = 5000;
        std::uint64_t workerMemoryBytes = std::uint64_t{1} << 30;
    };

    explicit Win32ProcessRunner(HINSTANCE instance) : Win32ProcessRunner(instance, Limits{}) {}
    Win32ProcessRunner(HINSTANCE instance, Limits limits);
    Win32ProcessRunner(const Win32ProcessRunner&) = delete;
    Win32ProcessRunner& operator=(const Win32ProcessRunner&) = delete;
    // Ends every worker. Tasks may outlive the runner: their completions never run.
    ~Win32ProcessRunner() override;

    std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                      IsolatedCompletion done) override;

    struct Job;
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quillory::win32

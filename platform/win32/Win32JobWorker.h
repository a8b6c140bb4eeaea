#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/IsolatedRunner.h"
#include "platform/win32/UniqueHandle.h"

namespace quillory::win32 {

// A process of this same program, started with the job worker argument and kept, that runs
// isolated jobs one at a time (Win32JobWorkerMain). A job and its result travel through two
// anonymous pipes, the worker's standard input and output; the worker inherits nothing else.
class Win32JobWorker {
public:
    // Starts the worker suspended, puts it in `jobObject` (when given) so that it shares that
    // object's limits and ends with it, then lets it run. Empty when it cannot be started.
    static std::unique_ptr<Win32JobWorker> Start(HANDLE jobObject);
    Win32JobWorker(UniqueHandle process, UniqueHandle toWorker, UniqueHandle fromWorker);

    Win32JobWorker(const Win32JobWorker&) = delete;
    Win32JobWorker& operator=(const Win32JobWorker&) = delete;
    // Ends the worker, whatever it is doing.
    ~Win32JobWorker();

    bool Alive() const;
    // Processor time the worker has used since it started.
    std::uint64_t CpuMilliseconds() const;
    // Ends the worker now; an exchange under way then fails.
    void Kill();

    // Hands the job to the worker and waits for its result; blocks, so it runs on a thread of its
    // own. False when the worker ended first (stopped, crashed, killed) or answered nonsense.
    bool Exchange(IsolatedJob& job, std::uint64_t cpuBudgetMilliseconds, IsolatedOutcome& outcome);

private:
    UniqueHandle process_;
    UniqueHandle toWorker_;
    UniqueHandle fromWorker_;
};

}  // namespace quillory::win32

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "platform/IsolatedRunner.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

// A copy of this process, forked once and kept, that runs isolated jobs one at a time. Reusing it
// keeps its heap and its shared files warm, so that a job costs about what it costs in place; a
// fresh fork for each job paid for the fork, for copying the parent's pages it wrote to and for
// tearing the child down. The job's input and output travel through two anonymous shared files
// made with the worker, and a small message on a socket starts the job and reports its end.
class JobWorker {
public:
    // Forks the worker; empty when it cannot be made. Only the thread that runs the loop may call
    // this, since the worker is a copy of the calling thread alone.
    static std::unique_ptr<JobWorker> Start();
    JobWorker(pid_t pid, UniqueFd channel, UniqueFd input, UniqueFd output);

    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;
    // Kills and reaps the worker, whatever it is doing.
    ~JobWorker();

    // Readable when the job has ended; hung up when the worker has died.
    [[nodiscard]] int Channel() const { return channel_.Get(); }

    // Hands the job's input to the worker and starts it, stopped by the kernel once the worker has
    // spent about `cpuBudgetMilliseconds` more of processor time. The job itself is left as it was.
    bool Send(const IsolatedJob& job, std::uint64_t cpuBudgetMilliseconds);

    enum class Reply { Pending, Finished, Died };
    // Once the channel is ready: the job's status and output, or that the worker died (the job was
    // stopped at its budget, crashed or could not report).
    Reply Receive(IsolatedOutcome& outcome);

    // While idle: gives back what a large job left, the shared files' pages beyond what ordinary
    // documents use and the worker's free heap. Done only once the worker has been idle a while,
    // so that jobs in a row (a document reloaded as it is edited) find their memory warm.
    void ReleaseMemory();

private:
    pid_t pid_;
    UniqueFd channel_;
    UniqueFd input_;
    UniqueFd output_;
    std::uint64_t inputSize_ = 0;
    bool holdsLargeJob_ = false;
};

}  // namespace quillory::posix

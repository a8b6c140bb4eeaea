#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/IsolatedRunner.h"

namespace quillory::testing {

// Runs each job in place at once, or, when `holdJobs` is set, keeps it until the test finishes
// or stops it; an abandoned job is never completed.
class FakeIsolatedRunner final : public IsolatedRunner {
public:
    struct HeldJob {
        IsolatedJob job;
        std::uint64_t cpuBudgetMilliseconds = 0;
        IsolatedCompletion done;
        std::shared_ptr<bool> abandoned = std::make_shared<bool>(false);
    };

    bool holdJobs = false;
    std::vector<HeldJob> held;

    std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                      IsolatedCompletion done) override
    {
        HeldJob entry{std::move(job), cpuBudgetMilliseconds, std::move(done)};
        auto task = std::make_unique<Task>(entry.abandoned);
        if (!holdJobs) {
            Finish(entry);
            return task;
        }
        held.push_back(std::move(entry));
        return task;
    }

    bool Abandoned(std::size_t index) const { return *held.at(index).abandoned; }
    // Runs the held job to its end and completes it, unless it was abandoned.
    void Finish(std::size_t index) { Finish(held.at(index)); }
    // Completes the held job as stopped at its budget, unless it was abandoned.
    void Stop(std::size_t index)
    {
        HeldJob& entry = held.at(index);
        if (!*entry.abandoned) entry.done(IsolatedOutcome{});
    }

private:
    class Task final : public IsolatedTask {
    public:
        explicit Task(std::shared_ptr<bool> abandoned) : abandoned_(std::move(abandoned)) {}
        ~Task() override { *abandoned_ = true; }

    private:
        std::shared_ptr<bool> abandoned_;
    };

    static void Finish(HeldJob& entry)
    {
        if (*entry.abandoned) return;
        IsolatedOutcome outcome;
        outcome.status = entry.job(outcome.output);
        outcome.finished = true;
        entry.done(std::move(outcome));
    }
};

}  // namespace quillory::testing

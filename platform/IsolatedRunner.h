#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "base/DocumentBytes.h"
#include "base/HtmlBuffer.h"

namespace quillory {

// What a job run apart gave back. `finished` is false when it was stopped at its budget, crashed
// or could not be run; then `status` and `output` mean nothing.
struct IsolatedOutcome {
    bool finished = false;
    std::uint32_t status = 0;
    HtmlBuffer output;
};

// The work of a job that may run away on hostile input (a parser). It works only on its input,
// writes its text into `output` and returns its status; it never touches the application, which
// may be in another process by then. It is a plain function, not a closure, so that a process made
// before the job, as a copy of this program, can run it.
using IsolatedFunction = std::uint32_t (*)(DocumentBytes input, HtmlBuffer& output);

struct IsolatedJob {
    IsolatedFunction function = nullptr;
    DocumentBytes input;

    // Runs the job here; it consumes the input.
    std::uint32_t operator()(HtmlBuffer& output) { return function(std::move(input), output); }
};
using IsolatedCompletion = std::function<void(IsolatedOutcome outcome)>;

// A job under way. Destroying it abandons the job: its completion is never called, and whatever
// the job still holds is given back as soon as the platform can.
class IsolatedTask {
public:
    virtual ~IsolatedTask() = default;
};

// Runs jobs apart from the event loop, so that a job that takes long never holds the program.
class IsolatedRunner {
public:
    virtual ~IsolatedRunner() = default;

    // Starts the job, stopped after about `cpuBudgetMilliseconds` of processor time, and calls
    // `done` once on the loop's thread when it ends, unless the task was destroyed first. `done`
    // may run before Run returns (a platform that runs the job in place); the task is then inert.
    virtual std::unique_ptr<IsolatedTask> Run(IsolatedJob job, std::uint64_t cpuBudgetMilliseconds,
                                              IsolatedCompletion done) = 0;
};

}  // namespace quillory

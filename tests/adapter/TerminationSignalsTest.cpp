/*
 * Both tests send real signals with kill and watch who receives them: first this process, whose
 * loop must turn them into a callback, then a child started while TerminationSignals is alive,
 * which must die of the signal.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/posix/ChildProcess.h"
#include "platform/posix/TerminationSignals.h"
#include "tests/adapter/LoopRunning.h"

namespace quillory::posix {
namespace {

// A file that cannot be opened yields an empty string, so a child that is already gone simply
// compares as unequal.
std::string CommandName(const std::string& file)
{
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

TEST(TerminationSignals, ARequestToEndArrivesOnTheLoopInsteadOfEndingTheProcess)
{
    EventLoop loop;
    int requests = 0;
    {
        TerminationSignals signals(loop, [&] { ++requests; });
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        EXPECT_TRUE(RunUntil(loop, [&] { return requests > 0; }));
    }
    EXPECT_GE(requests, 1);
}

// The signals are blocked in the reader; a child it starts must still end when asked to.
TEST(TerminationSignals, ChildrenStartedMeanwhileCanStillBeTerminated)
{
    EventLoop loop;
    TerminationSignals signals(loop, [] {});
    StartedProcess child;
    // Until the child has executed sleep, comm still shows the name it inherited from this
    // process.
    ASSERT_EQ(StartProcess({"sleep", "30"}, {}, child), 0);
    // The signal is sent once the child runs the program, past the mask it inherited.
    const std::string comm = "/proc/" + std::to_string(child.pid) + "/comm";
    for (int waited = 0; waited < 5'000 && CommandName(comm) != "sleep\n"; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child.pid, SIGTERM);

    int status = 0;
    pid_t reaped = 0;
    // WNOHANG keeps the wait bounded: at most 500 rounds of 10 ms.
    for (int waited = 0; waited < 5'000 && reaped == 0; waited += 10) {
        reaped = ::waitpid(child.pid, &status, WNOHANG);
        if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be blocked, so this second wait ends, and the status it leaves fails the
    // check below.
    if (reaped == 0) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, &status, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
}  // namespace quillory::posix

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"
#include "tests/fakes/FakeWebView.h"

namespace quillory::testing {

class FakeClock;

// Another process's main window and how it answers hand-offs.
struct FakePeer {
    PeerWindow window;
    std::u16string image;                   // its executable
    std::vector<std::intptr_t> answers{1};  // what it answers each hand-off in turn; the last repeats
    std::size_t answered = 0;
    std::uint32_t sendMilliseconds = 0;  // on the fake clock; at the time-out or longer the send fails
};

// One session's worth of processes: a lock whose answers are scripted, the main windows of other
// processes, and every hand-off message they received, split into its segments.
class FakeSingleInstance final : public SingleInstance {
public:
    FakeSingleInstance(CallLog& log, FakeClock& clock) : log_(log), clock_(clock) {}

    std::u16string executablePath = u"C:\\Apps\\Reader\\reader.exe";
    std::uint32_t processId = 100;
    bool failLockCreation = false;
    // What each TryAcquire answers in turn; the last answer repeats.
    std::vector<LockState> lockAnswers{LockState::Acquired};
    std::vector<FakePeer> peers;
    struct Received {
        std::uint64_t token = 0;
        std::uint64_t tag = 0;
        std::uint32_t byteCount = 0;
        bool nullBytes = false;
        std::vector<std::u16string> segments;  // split at each 0x0000 unit
    };
    std::vector<Received> received;

    std::u16string ExecutablePath() const override { return executablePath; }
    std::uint32_t CurrentProcessId() const override { return processId; }
    std::unique_ptr<InstanceLock> CreateLock(std::u16string_view name) override;
    std::vector<PeerWindow> FindMainWindows(std::u16string_view windowClass, std::u16string_view lockName) override;
    std::u16string ProcessImagePath(std::uint32_t id) override;
    void AllowSetForeground(std::uint32_t id) override;
    bool SendCopyData(const PeerWindow& window, const CopyData& data, std::uint32_t timeoutMilliseconds,
                      std::intptr_t& answer) override;

    LockState NextLockAnswer();

private:
    CallLog& log_;
    FakeClock& clock_;
    std::size_t lockAnswerIndex_ = 0;
};

}  // namespace quillory::testing

/*
 * Plays back scripted answers for an instance lock and for hand-offs to other processes' windows.
 * A lock made here keeps no answers of its own: it asks the fake that created it, so several locks
 * draw from one list. A hand-off finds its peer by window token, moves the fake clock, then stores
 * the split message and gives that peer's next answer.
 */
#include "tests/fakes/FakeSingleInstance.h"

#include <algorithm>
#include <cstring>

#include "base/TextConversion.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory::testing {

namespace {

const char* StateName(LockState state)
{
    switch (state) {
    case LockState::Acquired: return "acquired";
    case LockState::Abandoned: return "abandoned";
    case LockState::HeldElsewhere: return "held-elsewhere";
    case LockState::Failed: return "failed";
    }
    return "?";
}

class FakeInstanceLock final : public InstanceLock {
public:
    // Holds references only, so the fake and its log must outlive the lock, whose destructor still
    // writes to the log.
    FakeInstanceLock(FakeSingleInstance& owner, CallLog& log) : owner_(owner), log_(log) {}
    ~FakeInstanceLock() override { log_.push_back("lock.close"); }

    LockState TryAcquire() override
    {
        const LockState state = owner_.NextLockAnswer();
        log_.push_back(std::string("lock.try ") + StateName(state));
        return state;
    }
    void Release() override { log_.push_back("lock.release"); }

private:
    FakeSingleInstance& owner_;
    CallLog& log_;
};

// Copies the payload into 16-bit units and cuts it at each zero unit. Eight bytes holding a, 0, b,
// 0 give "a" and "b"; without the last zero, six bytes give "a" and "b(unterminated)". An odd
// trailing byte is dropped by the division.
std::vector<std::u16string> Segments(const CopyData& data)
{
    std::u16string units(data.byteCount / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), data.bytes, units.size() * 2);
    std::vector<std::u16string> segments;
    std::size_t start = 0;
    for (std::size_t end = units.find(u'\0'); end != std::u16string::npos; end = units.find(u'\0', start)) {
        segments.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    if (start < units.size()) segments.push_back(units.substr(start) + u"(unterminated)");
    return segments;
}

}  // namespace

LockState FakeSingleInstance::NextLockAnswer()
{
    // With two answers the calls read index 0, 1, 1 and so on. An empty list makes size() - 1 wrap
    // to the largest value, so at() throws.
    const LockState state = lockAnswers.at(std::min(lockAnswerIndex_, lockAnswers.size() - 1));
    ++lockAnswerIndex_;
    return state;
}

std::unique_ptr<InstanceLock> FakeSingleInstance::CreateLock(std::u16string_view name)
{
    log_.push_back("lock.create " + WideToUtf8(name));
    if (failLockCreation) return nullptr;
    return std::make_unique<FakeInstanceLock>(*this, log_);
}

std::vector<PeerWindow> FakeSingleInstance::FindMainWindows(std::u16string_view windowClass, std::u16string_view)
{
    log_.push_back("instance.find " + WideToUtf8(windowClass));
    std::vector<PeerWindow> windows;
    for (const FakePeer& peer : peers) windows.push_back(peer.window);
    return windows;
}

std::u16string FakeSingleInstance::ProcessImagePath(std::uint32_t id)
{
    for (const FakePeer& peer : peers) {
        if (peer.window.processId == id) return peer.image;
    }
    if (id == processId) return executablePath;
    return {};
}

void FakeSingleInstance::AllowSetForeground(std::uint32_t id)
{
    log_.push_back("instance.allow-foreground " + std::to_string(id));
}

bool FakeSingleInstance::SendCopyData(const PeerWindow& window, const CopyData& data, std::uint32_t timeoutMilliseconds,
                                      std::intptr_t& answer)
{
    log_.push_back("instance.send " + std::to_string(window.token) + " " + std::to_string(data.byteCount) +
                   " bytes, time-out " + std::to_string(timeoutMilliseconds));
    for (FakePeer& peer : peers) {
        if (peer.window.token != window.token) continue;
        clock_.now += std::min(peer.sendMilliseconds, timeoutMilliseconds);
        // A peer needing 500 ms against a time-out of 200 moves the clock by 200 and fails, with
        // nothing received, no answer used up and the caller's answer untouched.
        if (peer.sendMilliseconds >= timeoutMilliseconds) return false;
        received.push_back({window.token, data.tag, data.byteCount, data.bytes == nullptr, Segments(data)});
        answer = peer.answers.at(std::min(peer.answered++, peer.answers.size() - 1));
        return true;
    }
    return false;
}

}  // namespace quillory::testing

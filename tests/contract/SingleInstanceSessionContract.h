#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/SingleInstance.h"

namespace quillory::contract {

inline constexpr std::uint64_t kHandOffTag = 0x51595231;

// What start-up relies on of the single-instance services between processes of one session: one
// owner of the lock at a time, an abandoned lock known as such, and a primary that is found and
// answers hand-offs. Other processes are played by the traits (another thread or object, or a
// child), which give:
//
//   using Receiver = std::function<std::intptr_t(const CopyData&)>;
//   std::unique_ptr<SingleInstance> MakeInstance(Receiver receiver);
//       a process whose main window (of WindowClass()) hands each CopyData to the receiver, on the
//       loop RunUntil turns
//   std::unique_ptr<SingleInstance> MakeLaunch();  a later launch, used from another thread
//   LockState AcquireElsewhere(std::u16string_view name);  another process tries the lock once and
//                                                        keeps it when it gets it
//   void ReleaseElsewhere();                                that process releases it
//   bool AbandonElsewhere(std::u16string_view name);       another process takes the lock and ends
//                                                        without releasing it
//   bool RunUntil(const std::function<bool()>& condition);  turns this thread's loop, bounded
//   std::u16string LockName() const;
//   std::u16string WindowClass() const;
//   PathSyntax Syntax() const;
template <typename Traits>
class SingleInstanceSessionContract : public ::testing::Test {
protected:
    struct Received {
        std::uint64_t tag = 0;
        std::string bytes;
    };

    // A primary whose window answers each message with the next of `answers`.
    std::unique_ptr<SingleInstance> MakePrimary(std::vector<std::intptr_t> answers)
    {
        return traits_.MakeInstance([this, answers](const CopyData& data) -> std::intptr_t {
            const char* bytes = static_cast<const char*>(data.bytes);
            received_.push_back({data.tag, data.byteCount > 0 ? std::string(bytes, data.byteCount) : std::string()});
            return answers.at(std::min(received_.size(), answers.size()) - 1);
        });
    }

    Traits traits_;
    const std::u16string lockName_ = traits_.LockName();
    std::vector<Received> received_;
};

TYPED_TEST_SUITE_P(SingleInstanceSessionContract);

TYPED_TEST_P(SingleInstanceSessionContract, OneOwnerAtATimeAndAReleasedLockIsNotAbandoned)
{
    const std::unique_ptr<SingleInstance> here = this->MakePrimary({1});
    const std::unique_ptr<InstanceLock> lock = here->CreateLock(this->lockName_);
    ASSERT_NE(lock, nullptr);

    ASSERT_EQ(this->traits_.AcquireElsewhere(this->lockName_), LockState::Acquired);
    EXPECT_EQ(lock->TryAcquire(), LockState::HeldElsewhere);
    EXPECT_EQ(lock->TryAcquire(), LockState::HeldElsewhere);
    this->traits_.ReleaseElsewhere();
    EXPECT_EQ(lock->TryAcquire(), LockState::Acquired);

    EXPECT_EQ(this->traits_.AcquireElsewhere(this->lockName_), LockState::HeldElsewhere);
    lock->Release();
    EXPECT_EQ(this->traits_.AcquireElsewhere(this->lockName_), LockState::Acquired);
    this->traits_.ReleaseElsewhere();
}

// The next launch takes over from an owner that crashed, and knows it did.
TYPED_TEST_P(SingleInstanceSessionContract, AnOwnerThatEndsWithoutReleasingLeavesTheLockAbandoned)
{
    ASSERT_TRUE(this->traits_.AbandonElsewhere(this->lockName_));
    const std::unique_ptr<SingleInstance> here = this->MakePrimary({1});
    const std::unique_ptr<InstanceLock> lock = here->CreateLock(this->lockName_);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->TryAcquire(), LockState::Abandoned);
    lock->Release();
    EXPECT_EQ(this->traits_.AcquireElsewhere(this->lockName_), LockState::Acquired);
    this->traits_.ReleaseElsewhere();
}

// The sender waits for each answer, so it runs on a thread of its own while this one turns the
// primary's loop.
TYPED_TEST_P(SingleInstanceSessionContract, ThePrimaryIsFoundAndAnswersEachHandOff)
{
    const std::unique_ptr<SingleInstance> primary = this->MakePrimary({1, 0});
    const std::unique_ptr<InstanceLock> lock = primary->CreateLock(this->lockName_);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);

    std::u16string payload = u"/tmp/a b.md";
    payload.push_back(u'\0');
    payload += u"C:\\caf\u00e9\U0001F600.md";
    payload.push_back(u'\0');
    const std::unique_ptr<SingleInstance> launch = this->traits_.MakeLaunch();
    std::vector<PeerWindow> found;
    std::u16string image;
    bool sent[2] = {false, false};
    std::intptr_t answers[2] = {-1, -1};
    std::atomic<bool> done = false;
    std::thread sender([&] {
        found = launch->FindMainWindows(this->traits_.WindowClass(), this->lockName_);
        if (!found.empty()) {
            image = launch->ProcessImagePath(found[0].processId);
            const CopyData paths{kHandOffTag, static_cast<std::uint32_t>(payload.size() * 2), payload.data()};
            sent[0] = launch->SendCopyData(found[0], paths, 10'000, answers[0]);
            const CopyData empty{kHandOffTag, 0, nullptr};
            sent[1] = launch->SendCopyData(found[0], empty, 10'000, answers[1]);
        }
        done = true;
    });
    EXPECT_TRUE(this->traits_.RunUntil([&] { return done.load(); }));
    sender.join();

    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].processId, primary->CurrentProcessId());
    EXPECT_TRUE(PathsEqual(image, primary->ExecutablePath(), this->traits_.Syntax())) << WideToUtf8(image);
    EXPECT_TRUE(sent[0]);
    EXPECT_TRUE(sent[1]);
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 0);
    ASSERT_EQ(this->received_.size(), 2u);
    EXPECT_EQ(this->received_[0].tag, kHandOffTag);
    EXPECT_EQ(this->received_[0].bytes, std::string(reinterpret_cast<const char*>(payload.data()), payload.size() * 2));
    EXPECT_EQ(this->received_[1].tag, kHandOffTag);
    EXPECT_EQ(this->received_[1].bytes, "");
}

// The primary is found but never turns its loop while the sender waits.
TYPED_TEST_P(SingleInstanceSessionContract, APrimaryThatDoesNotAnswerFailsTheSendAtTheTimeOut)
{
    const std::unique_ptr<SingleInstance> primary = this->MakePrimary({1});
    const std::unique_ptr<InstanceLock> lock = primary->CreateLock(this->lockName_);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);

    const std::unique_ptr<SingleInstance> launch = this->traits_.MakeLaunch();
    std::vector<PeerWindow> found;
    bool sent = true;
    std::thread sender([&] {
        found = launch->FindMainWindows(this->traits_.WindowClass(), this->lockName_);
        const char16_t path[] = u"/x.md";
        std::intptr_t answer = 0;
        if (!found.empty())
            sent = launch->SendCopyData(found[0], CopyData{kHandOffTag, sizeof path, path}, 200, answer);
    });
    sender.join();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(sent);
}

REGISTER_TYPED_TEST_SUITE_P(SingleInstanceSessionContract, OneOwnerAtATimeAndAReleasedLockIsNotAbandoned,
                            AnOwnerThatEndsWithoutReleasingLeavesTheLockAbandoned,
                            ThePrimaryIsFoundAndAnswersEachHandOff, APrimaryThatDoesNotAnswerFailsTheSendAtTheTimeOut);

}  // namespace quillory::contract

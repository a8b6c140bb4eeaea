#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/SingleInstance.h"

namespace quillory::contract {

// A process id no system hands out: beyond Linux's largest, and never met on Windows.
inline constexpr std::uint32_t kNoSuchProcess = 0xFFFFFFF0u;

// What start-up relies on of the single-instance services within one process, for any
// implementation. `Traits` gives:
//
//   SingleInstance& Instance();
//   std::u16string LockName() const;     a name no other test uses at the same time
//   std::u16string WindowClass() const;  a class no window of the session has
//   PathSyntax Syntax() const;           how executable paths compare
template <typename Traits>
class SingleInstanceContract : public ::testing::Test {
protected:
    Traits traits_;
    SingleInstance& instance_ = traits_.Instance();
};

TYPED_TEST_SUITE_P(SingleInstanceContract);

// The primary is trusted only when its image is this executable, compared as paths compare.
TYPED_TEST_P(SingleInstanceContract, ThisProcessRunsTheExecutableItReports)
{
    const std::u16string executable = this->instance_.ExecutablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(IsAbsolutePath(executable, this->traits_.Syntax())) << WideToUtf8(executable);
    const std::u16string image = this->instance_.ProcessImagePath(this->instance_.CurrentProcessId());
    EXPECT_TRUE(PathsEqual(image, executable, this->traits_.Syntax()))
        << WideToUtf8(image) << " against " << WideToUtf8(executable);
    EXPECT_EQ(this->instance_.ProcessImagePath(kNoSuchProcess), u"");
}

TYPED_TEST_P(SingleInstanceContract, AloneInTheSessionTheLockIsAcquiredAgainAfterARelease)
{
    const std::unique_ptr<InstanceLock> lock = this->instance_.CreateLock(this->traits_.LockName());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->TryAcquire(), LockState::Acquired);
    lock->Release();
    EXPECT_EQ(lock->TryAcquire(), LockState::Acquired);
    lock->Release();
}

TYPED_TEST_P(SingleInstanceContract, NobodyListensWhereNobodyOwnsTheLock)
{
    EXPECT_TRUE(this->instance_.FindMainWindows(this->traits_.WindowClass(), this->traits_.LockName()).empty());
}

// A window that was never found, or that has gone, is no window to send to.
TYPED_TEST_P(SingleInstanceContract, SendingToAWindowNeverFoundFails)
{
    const char16_t payload[] = u"/x.md";
    const CopyData data{0x51595231, sizeof payload, payload};
    std::intptr_t answer = 42;
    EXPECT_FALSE(
        this->instance_.SendCopyData(PeerWindow{0xDEAD, this->instance_.CurrentProcessId()}, data, 1'000, answer));
}

REGISTER_TYPED_TEST_SUITE_P(SingleInstanceContract, ThisProcessRunsTheExecutableItReports,
                            AloneInTheSessionTheLockIsAcquiredAgainAfterARelease, NobodyListensWhereNobodyOwnsTheLock,
                            SendingToAWindowNeverFoundFails);

}  // namespace quillory::contract

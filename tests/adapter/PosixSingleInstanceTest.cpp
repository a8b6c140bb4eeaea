#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/PathText.h"
#include "platform/posix/PosixSingleInstance.h"
#include "platform/posix/RuntimeFolder.h"
#include "platform/posix/TemporaryFolder.h"
#include "platform/posix/UniqueFd.h"
#include "tests/adapter/LoopRunning.h"
#include "tests/adapter/ScopedVariable.h"

namespace quillory::posix {
namespace {

constexpr std::u16string_view kLockName = u"Local\\Quillory.Reader.00112233aabbccdd";

// Each test gets a private runtime folder of its own, so no test meets another's primary.
class PosixSingleInstanceTest : public ::testing::Test {
protected:
    PosixSingleInstanceTest() { runtime_.emplace("XDG_RUNTIME_DIR", folder_.c_str()); }

    // A primary whose window accepts everything and remembers the last message.
    PosixSingleInstance MakePrimary()
    {
        return PosixSingleInstance(loop_, [this](const CopyData& data) -> std::intptr_t {
            received_.emplace_back(static_cast<const char*>(data.bytes), data.byteCount);
            receivedTag_ = data.tag;
            return 1;
        });
    }

    TemporaryFolder temporary_{"quillory-instance"};
    const std::string folder_ = temporary_.Path().string();
    std::optional<ScopedVariable> runtime_;
    EventLoop loop_;
    std::vector<std::string> received_;
    std::uint64_t receivedTag_ = 0;
};

TEST(LockFileName, KeepsTheNameAfterTheLastBackslashAndNothingThatCouldLeaveTheFolder)
{
    EXPECT_EQ(LockFileName(u"Local\\Quillory.Reader.0123abcd"), "Quillory.Reader.0123abcd");
    EXPECT_EQ(LockFileName(u"a/../b"), "a_.._b");
    EXPECT_EQ(LockFileName(u".."), "_..");
    EXPECT_EQ(LockFileName(u"Local\\"), "_");
    EXPECT_EQ(LockFileName(u"caf\u00e9"), "caf_");
}

// The browser's profile is named after the lock, so that only its owner uses it.
TEST_F(PosixSingleInstanceTest, TheLockIsKnownByItsFileNameOnlyWhileOwned)
{
    PosixSingleInstance first = MakePrimary();
    PosixSingleInstance second = MakePrimary();
    const auto lock = first.CreateLock(kLockName);
    const auto other = second.CreateLock(kLockName);
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(other, nullptr);

    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);
    EXPECT_EQ(first.OwnedLockFileName(), "Quillory.Reader.00112233aabbccdd");
    ASSERT_EQ(other->TryAcquire(), LockState::HeldElsewhere);
    EXPECT_FALSE(second.OwnedLockFileName());
    lock->Release();
    EXPECT_FALSE(first.OwnedLockFileName());
}

// A header that promises more than any sender makes ends the connection unanswered, and the
// primary keeps serving others.
TEST_F(PosixSingleInstanceTest, AnOversizedMessageIsRefusedUnreadAndTheListenerCarriesOn)
{
    PosixSingleInstance primary = MakePrimary();
    const auto lock = primary.CreateLock(kLockName);
    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);

    std::atomic<bool> done = false;
    ssize_t answerBytes = -1;
    bool laterSent = false;
    std::thread sender([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = folder_ + "/" + LockFileName(kLockName) + ".socket";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const HandOffHeader header{0x51595231, kHandOffSocketMaxBytes + 1};
            ::send(fd, &header, sizeof header, MSG_NOSIGNAL);
            HandOffAnswer answer = 0;
            answerBytes = ::recv(fd, &answer, sizeof answer, 0);  // 0: closed without an answer
        }
        ::close(fd);

        EventLoop unused;
        PosixSingleInstance launch(unused, [](const CopyData&) -> std::intptr_t { return 0; });
        const std::vector<PeerWindow> found = launch.FindMainWindows(u"class", kLockName);
        std::intptr_t answer = 0;
        const char16_t document[] = u"/x.md";
        laterSent = !found.empty() && launch.SendCopyData(found[0], CopyData{0x51595231, 10, document}, 5'000, answer);
        done = true;
    });
    RunUntil(loop_, [&] { return done.load(); });
    sender.join();

    EXPECT_EQ(answerBytes, 0);
    EXPECT_TRUE(laterSent);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].size(), 10u);
}

// Launches that come while the loop is busy wait in the socket's queue, however many come at once,
// and each is received once the loop turns.
TEST_F(PosixSingleInstanceTest, ManyLaunchesWaitForABusyPrimaryAndAreAllReceived)
{
    PosixSingleInstance primary = MakePrimary();
    const auto lock = primary.CreateLock(kLockName);
    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);

    constexpr int kLaunches = 100;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + "/" + LockFileName(kLockName) + ".socket";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    std::vector<UniqueFd> launches;
    for (int i = 0; i < kLaunches; ++i) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // A full queue refuses a connection that cannot wait (EAGAIN) instead of holding it.
        ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << "launch " << i << ": " << std::strerror(errno);
        const std::string message = "launch " + std::to_string(i);
        const HandOffHeader header{0x51595231, static_cast<std::uint32_t>(message.size())};
        ASSERT_EQ(::send(fd.Get(), &header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
        ASSERT_EQ(::send(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
        launches.push_back(std::move(fd));
    }
    EXPECT_TRUE(RunUntil(loop_, [&] { return received_.size() == kLaunches; }));
    EXPECT_EQ(received_.size(), static_cast<std::size_t>(kLaunches));
}

TEST_F(PosixSingleInstanceTest, TheSocketGoesWithTheLock)
{
    PosixSingleInstance primary = MakePrimary();
    const auto lock = primary.CreateLock(kLockName);
    ASSERT_EQ(lock->TryAcquire(), LockState::Acquired);
    const std::string socket = folder_ + "/" + LockFileName(kLockName) + ".socket";
    EXPECT_TRUE(std::filesystem::exists(socket));
    lock->Release();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Anyone could have made a shared folder; only a private one of this user is trusted.
TEST_F(PosixSingleInstanceTest, TheRuntimeFolderMustBePrivate)
{
    ::chmod(folder_.c_str(), 0700);
    EXPECT_EQ(UserRuntimeFolder(), folder_);
    ::chmod(folder_.c_str(), 0755);
    EXPECT_NE(UserRuntimeFolder(), folder_);
    ::chmod(folder_.c_str(), 0700);
}

}  // namespace
}  // namespace quillory::posix

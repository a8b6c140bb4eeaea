#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/SingleInstance.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/HandOffSocket.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

// Single instance over the user's runtime folder: the lock is an flock on "<name>.lock", which
// the system releases when its owner ends however it ends; the primary listens on "<name>.socket"
// while it owns the lock. A later launch connects there, and the listener's process is the
// primary's window.
class PosixSingleInstance final : public SingleInstance {
public:
    // `receiver` gets what arrives on the primary's socket, on the loop.
    PosixSingleInstance(EventLoop& loop, HandOffListener::Receiver receiver)
        : loop_(loop), receiver_(std::move(receiver))
    {
    }
    PosixSingleInstance(const PosixSingleInstance&) = delete;
    PosixSingleInstance& operator=(const PosixSingleInstance&) = delete;

    [[nodiscard]] std::u16string ExecutablePath() const override;
    [[nodiscard]] std::uint32_t CurrentProcessId() const override;
    std::unique_ptr<InstanceLock> CreateLock(std::u16string_view name) override;
    std::vector<PeerWindow> FindMainWindows(std::u16string_view windowClass, std::u16string_view lockName) override;
    std::u16string ProcessImagePath(std::uint32_t processId) override;
    bool SendCopyData(const PeerWindow& window, const CopyData& data, std::uint32_t timeoutMilliseconds,
                      std::intptr_t& answer) override;

    // The lock's name as a file name, while this process owns it; the browser's profile is named
    // after it, so that only the owner uses that profile.
    [[nodiscard]] std::optional<std::string> OwnedLockFileName() const { return owned_; }

private:
    friend class PosixInstanceLock;

    EventLoop& loop_;
    HandOffListener::Receiver receiver_;
    std::optional<std::string> owned_;
    // Connections to primaries found, by token, kept for the messages that follow.
    std::map<std::uint64_t, UniqueFd> peers_;
    std::uint64_t nextToken_ = 1;
};

// A lock name as a file name: what follows the last backslash ("Local\Quillory.Reader.<hash>"
// gives "Quillory.Reader.<hash>"), with anything but letters, digits, '.', '-' and '_' replaced.
std::string LockFileName(std::u16string_view name);

}  // namespace quillory::posix

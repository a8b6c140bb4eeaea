#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowEvent.h"

namespace quillory {

enum class LockState {
    Acquired,       // this process owns the lock now
    Abandoned,      // its owner ended without releasing it; this process owns it now
    HeldElsewhere,  // another process owns it
    Failed,
};

// A lock named for the user's session, shared by every process that creates it under the same
// name. Destruction closes this process's handle; an owner that ends without releasing leaves it
// abandoned for the next one that tries.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Tries once, without waiting.
    virtual LockState TryAcquire() = 0;
    // Only by the owner.
    virtual void Release() = 0;
};

// A main window of the program that another process runs: the adapter's own token for it, and
// the process that owns it.
struct PeerWindow {
    std::uint64_t token = 0;
    std::uint32_t processId = 0;
};

// What one process needs to find the primary process of its executable and hand paths to it.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    // The running executable as the system reports it; empty when unknown.
    [[nodiscard]] virtual std::u16string ExecutablePath() const = 0;
    [[nodiscard]] virtual std::uint32_t CurrentProcessId() const = 0;

    // Null when the lock cannot be created. An adapter whose main window cannot be found by its
    // class alone (a socket beside the lock, say) starts listening when the lock is acquired, and
    // delivers what arrives to the main window as CopyData events, only from the same user.
    [[nodiscard]] virtual std::unique_ptr<InstanceLock> CreateLock(std::u16string_view name) = 0;

    // Main windows of the program in any process of the session, this one included, in the
    // system's order: every window of the class, or whoever listens under the lock's name.
    virtual std::vector<PeerWindow> FindMainWindows(std::u16string_view windowClass, std::u16string_view lockName) = 0;

    // The executable image of a running process; empty when it cannot be read.
    virtual std::u16string ProcessImagePath(std::uint32_t processId) = 0;

    // Lets the process bring its window to the front when asked; where any process may, nothing.
    virtual void AllowSetForeground(std::uint32_t /*processId*/) {}

    // Sends the data and waits at most `timeoutMilliseconds` for the answer; false when the send
    // failed, timed out or the receiver does not respond to its event loop.
    [[nodiscard]] virtual bool SendCopyData(const PeerWindow& window, const CopyData& data,
                                            std::uint32_t timeoutMilliseconds, std::intptr_t& answer) = 0;
};

}  // namespace quillory

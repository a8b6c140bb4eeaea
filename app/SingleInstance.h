#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quillory {

// The lock name for one executable file: a fixed prefix and a 64-bit FNV-1a hash, as 16 lowercase
// hexadecimal digits, of the path's UTF-16 units upper-cased. Launches of the same file through
// paths that differ in letter case meet under one name; copies at other paths never do.
std::u16string InstanceMutexName(std::u16string_view executablePath);

// The process runs the same executable file as the path names.
bool IsSameExecutable(Platform& platform, std::uint32_t processId, std::u16string_view executablePath);

// The first main window of another process that runs the same executable file.
std::optional<PeerWindow> FindPrimaryWindow(Platform& platform, std::u16string_view executablePath,
                                            std::u16string_view lockName);

// How the single-instance question was settled. The lock, when there is one, stays with the
// process to its end: released first if this process owns it, then closed.
struct InstanceDecision {
    InstanceDecision() = default;
    InstanceDecision(InstanceDecision&&) noexcept = default;
    InstanceDecision& operator=(InstanceDecision&&) = delete;
    ~InstanceDecision();

    std::unique_ptr<InstanceLock> lock;
    bool ownsLock = false;
    bool handedOff = false;  // the primary took the paths; this process ends here
};

// Becomes the primary, or hands the paths to the primary of the same executable. Keeps trying for
// five seconds while another process holds the lock; after that this process runs its own window
// without owning the lock.
InstanceDecision DecideInstance(Platform& platform, const std::vector<std::u16string>& paths);

}  // namespace quillory

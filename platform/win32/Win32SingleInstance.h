#pragma once

#include "platform/SingleInstance.h"

namespace quillory::win32 {

// Single instance with the system's own means: a named mutex in the session's namespace, the
// primary found as a top-level window of the program's class, and the paths sent as WM_COPYDATA.
class Win32SingleInstance final : public SingleInstance {
public:
    std::u16string ExecutablePath() const override;
    std::uint32_t CurrentProcessId() const override;
    std::unique_ptr<InstanceLock> CreateLock(std::u16string_view name) override;
    std::vector<PeerWindow> FindMainWindows(std::u16string_view windowClass, std::u16string_view lockName) override;
    std::u16string ProcessImagePath(std::uint32_t processId) override;
    void AllowSetForeground(std::uint32_t processId) override;
    bool SendCopyData(const PeerWindow& window, const CopyData& data, std::uint32_t timeoutMilliseconds,
                      std::intptr_t& answer) override;
};

}  // namespace quillory::win32

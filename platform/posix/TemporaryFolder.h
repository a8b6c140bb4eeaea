#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace quillory::posix {

// A fresh folder of this process's own under the system's temporary folder, removed with everything
// in it when the object goes. A browser's helpers may still write into it for a moment after the
// browser has ended: removal waits up to `patience` for them.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix,
                             std::chrono::milliseconds patience = std::chrono::milliseconds(2000));
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    // Canonical; empty when the folder could not be made.
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::chrono::milliseconds patience_;
};

}  // namespace quillory::posix

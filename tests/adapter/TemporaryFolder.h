#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/posix/FolderRemoval.h"

namespace quillory::posix {

// A fresh folder of a test's own under the system's temporary folder, named by its canonical path,
// and removed with everything in it when the object goes (waiting up to 2 s for a browser's helpers
// that still write into it).
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
        path_ = std::filesystem::canonical(pattern);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() { RemoveFolderTree(path_, std::chrono::seconds(2)); }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quillory::posix

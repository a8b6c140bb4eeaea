#include "platform/posix/TemporaryFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "platform/posix/FolderRemoval.h"

namespace quillory::posix {

// The name is unique before anything is written into it: mkdtemp makes it with mode 0700 or fails.
TemporaryFolder::TemporaryFolder(std::string_view prefix, std::chrono::milliseconds patience) : patience_(patience)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (base / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = std::filesystem::canonical(pattern, error);
    if (error) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    if (!path_.empty()) RemoveFolderTree(path_, patience_);
}

}  // namespace quillory::posix

#pragma once

#include <cstdint>
#include <string_view>

#include "platform/FileSystem.h"

namespace quillory {

// A file's last-write time and size as last seen. Two stamps are equal when both numbers are.
struct FileStamp {
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
    bool valid = false;  // the attributes were read and the path is not a folder

    [[nodiscard]] bool SameFileVersion(const FileStamp& other) const
    {
        return writeTime == other.writeTime && size == other.size;
    }
};

// The stamp of whatever the path names now; not valid when it is missing, unreadable or a folder.
FileStamp CurrentFileStamp(FileSystem& files, std::u16string_view path);

}  // namespace quillory

#pragma once

#include <string_view>

#include "app/DocumentTab.h"
#include "platform/FileSystem.h"

namespace quillory {

// The stamp of whatever the path names now; not valid when it is missing, unreadable or a folder.
FileStamp CurrentFileStamp(FileSystem& files, std::u16string_view path);

}  // namespace quillory

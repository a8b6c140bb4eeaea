#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace quillory {

// The paths among the process's arguments, argument 0 (the program) left out, in order and as
// written. No options are recognised: an argument that starts with '-' is dropped, until an
// argument "--", after which every argument is a path. An empty argument is a path.
std::vector<std::u16string> CollectCommandLinePaths(const std::vector<std::u16string>& arguments);

// The path made absolute against this process's current folder, or unchanged when that fails.
std::u16string MakeAbsolutePath(FileSystem& files, std::u16string_view path);

}  // namespace quillory

#pragma once

#include <string>
#include <string_view>

namespace quillory::posix {

// Writes all of `contents` at the descriptor's position; false when the system takes no more.
bool WriteAll(int fd, std::string_view contents);

// Replaces the file's contents as a whole: afterwards it holds either the old contents or the new
// ones, never a mixture or nothing, whatever happens meanwhile (a crash, a full disk, power loss).
// The folder must exist. A link at the path is replaced like a file, so nothing outside the folder
// is ever written. False, with the old file untouched and nothing left behind, on failure.
bool ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace quillory::posix

#pragma once

#include <string>
#include <string_view>

namespace quillory::posix {

// Replaces the file's contents as a whole: afterwards it holds either the old contents or the new
// ones, never a mixture or nothing, whatever happens meanwhile (a crash, a full disk, power loss).
// The folder must exist. False, with the old file untouched and nothing left behind, on failure.
bool ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace quillory::posix

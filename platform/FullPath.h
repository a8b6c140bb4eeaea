#pragma once

#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace quillory {

// The form in which documents are stored, shown and compared: links followed and names spelled as
// stored for the part of the path that exists, the rest appended as written. Never fails; the
// worst case returns the input.
std::u16string NormalizeFullPath(FileSystem& files, std::u16string_view path);

// True when the candidate exists and lies in the folder (or is the folder), judged on the canonical
// paths, whole element by whole element. Every file-system failure counts as outside.
bool IsWithinFolder(FileSystem& files, std::u16string_view folder, std::u16string_view candidate);

}  // namespace quillory

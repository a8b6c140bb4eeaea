#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace quillory {

// The system's sentence for an error code without trailing line breaks or spaces; never empty.
// It is the tail of user messages, so it normally ends with the system's own full stop.
std::u16string SystemErrorText(const FileSystem& files, SystemError error);

}  // namespace quillory

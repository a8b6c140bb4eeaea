#pragma once

#include <string>

#include "platform/Platform.h"

namespace quillory {

// The running executable, or empty when the system cannot tell or reports a path too long for any
// system to load a program from (32,768 units or more).
std::u16string ReadExecutablePath(SingleInstance& singleInstance);

// The folder of the running executable, where the reader page's files lie; "." when unknown.
std::u16string GetExecutableFolder(Platform& platform);

}  // namespace quillory

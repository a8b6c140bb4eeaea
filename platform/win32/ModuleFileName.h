#pragma once

#include <string>

namespace quillory::win32 {

// The full path of the running executable as the system loaded it; empty when it cannot be read
// whole within the longest path the system allows (32,767 units).
std::u16string ModuleFileName();

}  // namespace quillory::win32

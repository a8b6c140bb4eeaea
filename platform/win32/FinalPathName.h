#pragma once

#include <windows.h>

#include <string>

#include "platform/FileSystem.h"

namespace quillory::win32 {

// The final path of an open file or folder in the form people read: a drive path or a
// "\\server\share" path without the "\\?\" prefix, or a "\\?\GLOBALROOT" device path for a volume
// that has no drive letter.
bool FinalPathName(HANDLE file, std::u16string& path, SystemError& error);

// The system's drive and network forms made ordinary: "\\?\C:\..." loses its prefix and
// "\\?\UNC\server\..." becomes "\\server\...". Anything else stays as it is.
std::u16string WithoutDosDevicePrefix(std::u16string_view path);

}  // namespace quillory::win32

#pragma once

#include <windows.h>

#include "platform/FileSystem.h"

namespace quillory::win32 {

// The system handle behind a file that this adapter's file system opened, still owned by the
// file; INVALID_HANDLE_VALUE for a file of another kind. The web view reads a served picture
// through a stream of its own over the same file. Defined beside the file system, which alone
// knows its files.
HANDLE NativeFileHandle(ReadableFile& file);

}  // namespace quillory::win32

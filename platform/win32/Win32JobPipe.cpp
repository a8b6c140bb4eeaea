/*
 * Moves exactly the number of bytes asked for, looping because one pipe call may move fewer, or
 * fails; a size of zero succeeds without touching the pipe.
 */
#include "platform/win32/Win32JobPipe.h"

#include <algorithm>

namespace quillory::win32 {

namespace {

// Keeps each request within a DWORD, however large the size_t total is.
constexpr std::size_t kLargestPiece = 1u << 20;

}  // namespace

bool ReadAll(HANDLE pipe, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        DWORD read = 0;
        const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
        // A call that succeeds but moves nothing also counts as failure; otherwise the loop could
        // spin.
        if (!ReadFile(pipe, bytes, piece, &read, nullptr) || read == 0) return false;
        bytes += read;
        size -= read;
    }
    return true;
}

bool WriteAll(HANDLE pipe, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
        if (!WriteFile(pipe, bytes, piece, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

}  // namespace quillory::win32

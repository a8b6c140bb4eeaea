#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace quillory::win32 {

// What travels through a job worker's two pipes: a job (its function, its processor budget and
// its input) one way, its status and output the other. The function is its offset in the program's
// image, which is the same in the worker (the same executable) wherever the system loaded it.
struct JobHeader {
    std::uint64_t functionOffset = 0;
    std::uint64_t cpuBudgetMilliseconds = 0;
    std::uint64_t inputSize = 0;
};

struct ReplyHeader {
    std::uint32_t status = 0;
    std::uint32_t reserved = 0;
    std::uint64_t outputSize = 0;
};

// Neither side takes more than this from the other; a larger size is a broken peer.
inline constexpr std::uint64_t kLargestJobText = std::uint64_t{1} << 30;

// The argument that makes the program a job worker, read before the ordinary command line.
inline constexpr wchar_t kJobWorkerArgument[] = L"--quillory-job-worker";

// Whole transfers over a pipe, which moves a large buffer in several pieces; false when the other
// end is gone.
bool ReadAll(HANDLE pipe, void* buffer, std::size_t size);
bool WriteAll(HANDLE pipe, const void* buffer, std::size_t size);

}  // namespace quillory::win32

#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/UniqueHandle.h"

namespace quillory::win32::testing {

// The helper program built beside the tests, run as a process of its own.
struct HelperProcess {
    UniqueHandle process;
    std::uint32_t id = 0;
};

// The helper's full path: beside the running test program.
std::u16string HelperPath();

// Starts the helper with the arguments (none may hold a quotation mark) in `folder`, or in this
// process's folder when empty.
std::optional<HelperProcess> StartHelper(const std::vector<std::u16string>& arguments,
                                         const std::u16string& folder = {});

// Waits at most `milliseconds` for the process to end; its exit code, or nothing when it is still
// running (it is then ended) or the code cannot be read.
std::optional<DWORD> WaitForExit(HelperProcess& helper, DWORD milliseconds);

// A name no other process of the session uses: the prefix, this process's id and a counter.
std::u16string UniqueName(std::u16string_view prefix);

// A manual-reset event, not set, under a name a helper opens.
UniqueHandle CreateNamedEvent(const std::u16string& name);

}  // namespace quillory::win32::testing

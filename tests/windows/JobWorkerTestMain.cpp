// The runner's tests start workers of this same program, as the reader does: a worker is told
// apart before anything of the tests runs.

#include <gtest/gtest.h>

#include <optional>

#include "platform/win32/Win32JobWorkerMain.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = quillory::win32::RunAsJobWorkerIfAsked()) return *exitCode;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

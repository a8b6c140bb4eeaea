#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/HtmlBuffer.h"
#include "base/LargeBuffers.h"
#include "platform/posix/LargePages.h"

namespace quillory::posix {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void FillTo(HtmlBuffer& html, std::size_t size)
{
    const std::string chunk(4096, 'x');
    while (html.size() < size) ASSERT_TRUE(html.Append(chunk.data(), chunk.size()));
}

// Growing a large advised buffer must not copy it: advice on part of a mapping splits it, a split
// mapping cannot grow in place, and the allocator then holds the old and the new copy at once.
TEST(LargePages, AnAdvisedBufferGrowsWithoutASecondCopy)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator never grows a buffer in place";
#endif
    UseLargePagesForLargeBuffers();
    HtmlBuffer html;
    ASSERT_TRUE(html.Reserve(48 * kMiB));
    FillTo(html, 48 * kMiB);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = PeakKiB();
    ASSERT_GT(before, 0);

    FillTo(html, 52 * kMiB);
    const long grownKiB = PeakKiB() - before;
    SetLargeBufferAdvice(nullptr);
    EXPECT_GT(html.capacity(), 48 * kMiB);
    EXPECT_LT(grownKiB, static_cast<long>(16 * kMiB / 1024)) << "the buffer was copied to grow";
}

}  // namespace
}  // namespace quillory::posix

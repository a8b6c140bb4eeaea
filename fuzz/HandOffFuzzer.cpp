// A later launch's hand-off, whose bytes another process wrote: the input is the payload, placed at
// an odd address as a sender's buffer may be. The paths taken are checked against a split written
// here.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/HandOff.h"
#include "fuzz/Require.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using namespace quillory;

// Segments between 0x0000 units (and the payload's end) of 1 to 32,767 units, at most 64 of them.
std::vector<std::u16string> ExpectedPaths(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<std::u16string> paths;
    std::u16string segment;
    for (std::size_t i = 0; i <= size && paths.size() < kHandOffPathsPerMessage; i += 2) {
        const char16_t unit = i < size ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)) : u'\0';
        if (unit != 0) {
            segment.push_back(unit);
            continue;
        }
        if (!segment.empty() && segment.size() <= kHandOffMaxPathUnits) paths.push_back(segment);
        segment.clear();
    }
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static_assert(std::endian::native == std::endian::little, "the split above reads little-endian units");
    std::vector<std::uint8_t> buffer(size + 1);
    if (size > 0) std::memcpy(buffer.data() + 1, data, size);
    const CopyData copy{kHandOffTag, static_cast<std::uint32_t>(size), size > 0 ? buffer.data() + 1 : nullptr};

    testing::AppHarness h;
    const bool accepted = h.app.ReceiveHandOff(&copy);
    QUILLORY_REQUIRE(accepted == (size % 2 == 0 && size <= kHandOffMaxBytes));
    if (!accepted) {
        QUILLORY_REQUIRE(h.app.pendingPaths.empty() && h.window.calls.empty());
        return 0;
    }
    const std::vector<std::u16string> expected = ExpectedPaths(data, size);
    QUILLORY_REQUIRE(h.app.pendingPaths == expected);
    std::vector<std::string> calls{"restore-and-bring-to-front"};
    if (!expected.empty()) calls.push_back("post open-pending-paths");
    QUILLORY_REQUIRE(h.window.calls == calls);
    return 0;
}

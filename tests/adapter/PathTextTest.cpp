#include <gtest/gtest.h>

#include "platform/posix/PathText.h"

namespace quillory::posix {
namespace {

TEST(PathText, EveryByteStringSurvivesTheRoundTrip)
{
    const std::string names[] = {
        "/home/ann/notes.md",
        "/tmp/caf\xC3\xA9.md",
        "/tmp/latin1-caf\xE9.md",                 // not UTF-8
        "/tmp/\xED\xA0\x80surrogate.md",          // an encoded surrogate is three invalid bytes
        "/tmp/\xF0\x9F\x98\x80-\xF0\x9F\x98.md",  // a truncated sequence after a valid one
        "\xFF\xFE\x80",
    };
    for (const std::string& name : names) EXPECT_EQ(PathBytesFromWide(WideFromPathBytes(name)), name) << name;
}

TEST(PathText, InvalidBytesBecomeLoneLowSurrogates)
{
    EXPECT_EQ(WideFromPathBytes("a\xE9"
                                "b"),
              (std::u16string{u'a', char16_t{0xDCE9}, u'b'}));
    EXPECT_EQ(WideFromPathBytes("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(PathBytesFromWide(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quillory::posix

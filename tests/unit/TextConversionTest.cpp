/*
 * Checks the strict UTF-8 validator and the conversions between UTF-8 and UTF-16. One table of
 * byte sequences runs through both IsValidUtf8 and Utf8ToWide, which must accept and reject the
 * same input. The other direction never fails: WideToUtf8 replaces what it can't encode.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "base/Utf8Validation.h"

namespace quillory {
namespace {

struct Utf8Case {
    const char* name;
    // A string with its own length, so a case can hold a NUL byte.
    std::string bytes;
    bool valid;
};

// Each invalid form sits after eight ASCII bytes too, so that the fast path hands over correctly.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", true},
    {"ascii", "plain text", true},
    {"nul is a character", std::string("a\0b", 3), true},
    {"two byte", "\xC3\xA9", true},
    {"three byte", "\xE2\x82\xAC", true},
    {"four byte", "\xF0\x9F\x98\x80", true},
    {"largest scalar", "\xF4\x8F\xBF\xBF", true},
    {"overlong nul", "\xC0\x80", false},
    {"overlong three byte", "\xE0\x80\xAF", false},
    {"overlong four byte", "\xF0\x8F\xBF\xBF", false},
    {"encoded surrogate", "\xED\xA0\x80", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"stray continuation", "\x80", false},
    {"truncated", "\xE2\x82", false},
    {"bad continuation", "\xE2\x28\xA1", false},
    {"after ascii run", "12345678\xC0\x80", false},
    {"truncated at end after ascii run", "abcdefghijklmnop\xF0\x9F\x98", false},
};

TEST(Utf8, ValidationAndStrictConversionAgree)
{
    for (const auto& c : kUtf8Cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
        const std::u16string wide = Utf8ToWide(c.bytes);
        // Rejected input converts to an empty string, and so does empty input, which is valid. The
        // second condition tells the two apart.
        EXPECT_EQ(!wide.empty() || c.bytes.empty(), c.valid) << c.name;
    }
}

TEST(Utf8, ConvertsEveryLength)
{
    // The length is given because a constructor without it would stop at the NUL and test only
    // "a".
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(Utf8ToWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
    EXPECT_EQ(WideToUtf8(u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf8, WideToUtf8ReplacesUnpairedSurrogates)
{
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
    // The literal is split before "b", which would otherwise be read as one more digit of the hex
    // escape.
    EXPECT_EQ(WideToUtf8(std::u16string{u'a', char16_t{0xDC00}, u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    // A low surrogate before a high one is no pair, so each becomes its own U+FFFD.
    EXPECT_EQ(WideToUtf8(std::u16string{char16_t{0xDC00}, char16_t{0xD800}}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(u""), "");
}

}  // namespace
}  // namespace quillory

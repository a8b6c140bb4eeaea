#include <gtest/gtest.h>

#include "base/CaseMapping.h"

namespace quillory {
namespace {

TEST(CaseMapping, SimpleMappingOfEachUnit)
{
    struct Case {
        char16_t lower;
        char16_t upper;
    };
    const Case cases[] = {
        {u'a', u'A'},           {u'z', u'Z'},           {u'\u00E4', u'\u00C4'},  // a with diaeresis
        {u'\u0101', u'\u0100'},  // Latin Extended-A alternates lower and upper
        {u'\u03C3', u'\u03A3'}, {u'\u0436', u'\u0416'}, {u'\uFF41', u'\uFF21'},  // Greek, Cyrillic, full-width
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCaseUnit(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(LowerCaseUnit(c.upper), c.lower) << int(c.upper);
    }
    // No simple mapping, or one that leaves the unit's plane: the unit stays.
    EXPECT_EQ(UpperCaseUnit(u'\u00DF'), u'\u00DF');  // sharp s has only a full mapping
    EXPECT_EQ(UpperCaseUnit(u'\u03C2'), u'\u03A3');  // final sigma
    EXPECT_EQ(UpperCaseUnit(u'1'), u'1');
    EXPECT_EQ(UpperCaseUnit(char16_t{0xD801}), char16_t{0xD801});
    EXPECT_EQ(LowerCaseUnit(u'\u0130'), u'i');  // dotted capital I, the same in every locale
}

TEST(CaseMapping, ComparisonIgnoresCaseOnly)
{
    EXPECT_TRUE(EqualIgnoringCase(u"C:\\Docs\\\u00C4.md", u"c:\\DOCS\\\u00E4.MD"));
    EXPECT_FALSE(EqualIgnoringCase(u"a.md", u"a.mdx"));
    EXPECT_FALSE(EqualIgnoringCase(u"a/b", u"a\\b"));
}

}  // namespace
}  // namespace quillory

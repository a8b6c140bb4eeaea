/*
 * Checks that the locale, the dark preference, the data folder and single variables are read
 * correctly from the process's real environment. Tests set variables through ScopedVariable, where
 * a null pointer means unset, and then ask the object. One user object serves all rows of a table,
 * so its answers must follow the environment as it changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/PathText.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixUserSystem.h"
#include "tests/adapter/ScopedVariable.h"

namespace quillory::posix {
namespace {

TEST(PosixUserSystem, LocaleNameIsTheFirstNonEmptyVariableAsItStands)
{
    // Columns stand in order of precedence, and an empty value counts as unset: in the second row
    // LC_ALL is "" and LC_MESSAGES decides. Encoding and modifier are kept.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        std::string_view expected;
    } cases[] = {
        {"zh_TW.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "zh_TW.UTF-8"},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", "ja_JP.UTF-8"},
        {nullptr, nullptr, "zh_CN.UTF-8@pinyin", "zh_CN.UTF-8@pinyin"},
        {"", "", "", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    const PosixUserSystem user;
    for (const auto& c : cases) {
        const ScopedVariable all("LC_ALL", c.all);
        const ScopedVariable messages("LC_MESSAGES", c.messages);
        const ScopedVariable lang("LANG", c.lang);
        EXPECT_EQ(user.LocaleName(), c.expected);
    }
}

TEST(PosixUserSystem, DarkOnlyWhenTheForcedGtkThemeIsDark)
{
    // "dark" must be the whole part after the colon or hyphen, so "Adwaita-darker" and "Darkling"
    // do not count.
    const struct {
        const char* gtkTheme;
        bool dark;
    } cases[] = {
        {nullptr, false},          {"", false},
        {"Adwaita", false},        {"Adwaita:dark", true},
        {"Adwaita:Dark", true},    {"Adwaita-dark", true},
        {"Adwaita:light", false},  {"Darkling", false},
        {"Adwaita-darker", false},
    };
    const PosixUserSystem user;
    for (const auto& c : cases) {
        const ScopedVariable theme("GTK_THEME", c.gtkTheme);
        EXPECT_EQ(user.PrefersDarkColours(), c.dark) << (c.gtkTheme ? c.gtkTheme : "(unset)");
    }
}

TEST(PosixUserSystem, LocalAppDataFolderFollowsTheDataHomeConvention)
{
    // Fixed for the whole table, so that the fallback below it is known. An empty, unset or
    // relative data home leads to that fallback.
    const ScopedVariable home("HOME", "/home/ann");
    const struct {
        const char* dataHome;
        std::u16string_view expected;
    } cases[] = {
        {"/data/ann", u"/data/ann"},
        {"", u"/home/ann/.local/share"},
        {nullptr, u"/home/ann/.local/share"},
        {"relative", u"/home/ann/.local/share"},
    };
    const PosixUserSystem user;
    for (const auto& c : cases) {
        const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(user.LocalAppDataFolder(), std::u16string(c.expected));
    }
    // With neither variable there is nothing to build a path from, and the answer is empty rather
    // than a guess.
    const ScopedVariable noHome("HOME", nullptr);
    const ScopedVariable noDataHome("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(user.LocalAppDataFolder(), std::nullopt);
}

// Values are bytes to the system; one that is not UTF-8 comes back as it went.
TEST(PosixEnvironment, KeepsEveryByte)
{
    PosixEnvironment environment;
    const ScopedVariable restore("QUILLORY_ENV_TEST", nullptr);
    const std::u16string value = WideFromPathBytes("caf\xC3\xA9 \xFF");  // ends in a byte that is not UTF-8
    ASSERT_TRUE(environment.Set(u"QUILLORY_ENV_TEST", value));
    // Asks the system directly, since Set and Get could agree with each other on wrong bytes.
    EXPECT_STREQ(std::getenv("QUILLORY_ENV_TEST"), "caf\xC3\xA9 \xFF");
    EXPECT_EQ(environment.Get(u"QUILLORY_ENV_TEST"), value);
}

TEST(PosixEnvironment, RefusesNamesAndValuesTheSystemWouldMisread)
{
    PosixEnvironment environment;
    const ScopedVariable restore("QUILLORY_ENV_TEST", nullptr);
    // The system splits an entry at its first "=", so this would be read as QUILLORY_ENV_TEST with
    // the value "X=1".
    EXPECT_FALSE(environment.Set(u"QUILLORY_ENV_TEST=X", u"1"));
    EXPECT_FALSE(environment.Set(u"", u"1"));
    // A zero ends a string for the system, which would keep only "a". The explicit lengths, 3 here
    // and 17 + 1 + 1 = 19 below, carry the zero into the string.
    EXPECT_FALSE(environment.Set(u"QUILLORY_ENV_TEST", std::u16string(u"a\0b", 3)));
    EXPECT_FALSE(environment.Set(std::u16string(u"QUILLORY_ENV_TEST\0X", 19), u"1"));
    // A name cut at the zero or the "=" would have set this variable, so it must still be unset.
    EXPECT_EQ(std::getenv("QUILLORY_ENV_TEST"), nullptr);
    EXPECT_EQ(environment.Get(u"QUILLORY_ENV_TEST=X"), std::nullopt);
    EXPECT_FALSE(environment.Remove(u"A=B"));
}

}  // namespace
}  // namespace quillory::posix

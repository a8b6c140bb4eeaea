#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/TextConversion.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32UserSystem.h"

namespace quillory::win32 {
namespace {

// A key of the test's own under HKEY_CURRENT_USER, never the product's, removed afterwards.
class RegistryKeyTest : public ::testing::Test {
protected:
    // The parent goes too once no other test's key is left in it.
    ~RegistryKeyTest() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, WideChars(keyPath_));
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuilloryTests");
    }

    void Put(std::u16string_view name, DWORD type, const void* data, DWORD bytes)
    {
        const std::u16string systemName(name);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, WideChars(keyPath_), WideChars(systemName), type, data, bytes),
                  ERROR_SUCCESS);
    }
    void PutString(std::u16string_view name, const std::u16string& text, bool withTerminator = true)
    {
        Put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + (withTerminator ? 1 : 0)) * 2));
    }
    void PutNumber(std::u16string_view name, DWORD number) { Put(name, REG_DWORD, &number, sizeof number); }

    const std::u16string keyPath_ =
        u"Software\\QuilloryTests\\" + Utf8ToWide(std::to_string(::GetCurrentProcessId()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

using RegistrySettingsStoreTest = RegistryKeyTest;

// Other readers of REG_SZ expect the terminator inside the stored size.
TEST_F(RegistrySettingsStoreTest, StringsAreStoredWithTheirTerminator)
{
    RegistrySettingsStore store(keyPath_);
    store.OpenForWriting()->WriteString(u"TextWidth", u"wide");
    DWORD type = 0;
    DWORD bytes = 0;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, WideChars(keyPath_), L"TextWidth", RRF_RT_ANY | RRF_NOEXPAND, &type,
                             nullptr, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(bytes, 10u);
}

// The buffer holds the terminator too: fifteen units fit sixteen, sixteen do not (the system
// reports more data), whether or not the stored value carries its own terminator.
TEST_F(RegistrySettingsStoreTest, AStringMustFitWithItsTerminator)
{
    const std::u16string fifteen(15, u'x');
    const std::u16string sixteen(16, u'x');
    PutString(u"Fifteen", fifteen);
    PutString(u"Sixteen", sixteen);
    PutString(u"FifteenBare", fifteen, false);
    PutString(u"SixteenBare", sixteen, false);
    RegistrySettingsStore store(keyPath_);

    const struct {
        std::u16string_view name;
        bool fits;
    } cases[] = {{u"Fifteen", true}, {u"Sixteen", false}, {u"FifteenBare", true}, {u"SixteenBare", false}};
    for (const auto& row : cases) {
        std::u16string text = u"untouched";
        EXPECT_EQ(store.ReadString(row.name, 16, text), row.fits) << WideToUtf8(row.name);
        EXPECT_EQ(text, row.fits ? fifteen : u"untouched") << WideToUtf8(row.name);
    }
}

using UserSystemThemeTest = RegistryKeyTest;

// 0 means dark apps; anything else, another type, or nothing at all means light.
TEST_F(UserSystemThemeTest, OnlyAStoredZeroMeansDark)
{
    const Win32UserSystem user(keyPath_);
    EXPECT_FALSE(user.PrefersDarkColours()) << "no key";
    PutNumber(u"AppsUseLightTheme", 0);
    EXPECT_TRUE(user.PrefersDarkColours());
    PutNumber(u"AppsUseLightTheme", 1);
    EXPECT_FALSE(user.PrefersDarkColours());
    PutString(u"AppsUseLightTheme", u"0");
    EXPECT_FALSE(user.PrefersDarkColours()) << "a string is not the setting";
}

}  // namespace
}  // namespace quillory::win32

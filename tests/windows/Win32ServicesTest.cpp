/*
 * Runs the environment, user and process-setup services against the real operating system. Each
 * test builds its own service object, but the state behind it belongs to the process: environment
 * variables, DPI awareness, the COM apartment and the application id. The two environment tests
 * share one variable name, so each has to leave that variable unset for the other.
 */
#include <gtest/gtest.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "base/TextConversion.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32ProcessSetup.h"
#include "platform/win32/Win32UserSystem.h"

namespace quillory::win32 {
namespace {

constexpr std::u16string_view kVariable = u"QUILLORY_WIN32_TEST_VARIABLE";

// The system would read these as another name, or cut the value short.
TEST(Win32EnvironmentTest, RefusesNamesAndValuesTheSystemWouldMisread)
{
    Win32Environment environment;
    const std::u16string nul(1, u'\0');
    EXPECT_FALSE(environment.Set(u"", u"x"));
    EXPECT_FALSE(environment.Set(u"A=B", u"x"));
    // Up to the NUL this is exactly kVariable, so a set that stopped there would create the
    // variable and the last check would find it.
    EXPECT_FALSE(environment.Set(std::u16string(kVariable) + nul + u"X", u"x"));
    EXPECT_FALSE(environment.Set(kVariable, u"cut" + nul + u"short"));
    EXPECT_EQ(environment.Get(kVariable), std::nullopt);
}

TEST(Win32EnvironmentTest, ReadsValuesLongerThanItsFirstBuffer)
{
    Win32Environment environment;
    // The length is 1003 UTF-16 units: 1000 letters, one unit for the accented letter and a
    // surrogate pair for the emoji.
    const std::u16string value = std::u16string(1000, u'v') + u"\u00e9\U0001F600";
    ASSERT_TRUE(environment.Set(kVariable, value));
    EXPECT_EQ(environment.Get(kVariable), value);
    EXPECT_TRUE(environment.Remove(kVariable));
}

// The contracts check the folders' form; here, that Windows' answers are real.
TEST(Win32UserSystemTest, ReportsTheUsersLocaleAndAnExistingDataFolder)
{
    const Win32UserSystem user;
    const std::string locale = user.LocaleName();
    EXPECT_FALSE(locale.empty());
    EXPECT_EQ(locale.find('\0'), std::string::npos);

    const std::optional<std::u16string> appData = user.LocalAppDataFolder();
    ASSERT_TRUE(appData.has_value());
    Win32FileSystem files;
    FileAttributes attributes;
    SystemError error = 0;
    EXPECT_TRUE(files.GetAttributes(*appData, attributes, error) && attributes.isDirectory) << WideToUtf8(*appData);
}

TEST(Win32ProcessSetupTest, SetsDpiAwarenessTheApartmentAndTheApplicationId)
{
    Win32ProcessSetup process;
    process.EnablePerMonitorDpiAwareness();
    // Both per-monitor contexts, the first and the second version, map to this one awareness
    // value, so the check accepts either.
    EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);

    ASSERT_TRUE(process.InitializeComponentServices());
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    EXPECT_EQ(::CoGetApartmentType(&type, &qualifier), S_OK);
    // The first single-threaded apartment of a process is its main one, so the answer depends on
    // what ran before.
    EXPECT_TRUE(type == APTTYPE_MAINSTA || type == APTTYPE_STA) << type;
    process.UninitializeComponentServices();

    // Wine stores the id but cannot give it back; Windows can.
    process.SetApplicationId(u"Quillory.Reader.Test");
    wchar_t* id = nullptr;
    const HRESULT read = ::GetCurrentProcessExplicitAppUserModelID(&id);
    if (read != E_NOTIMPL) {
        ASSERT_EQ(read, S_OK);
        EXPECT_EQ(std::wstring(id), L"Quillory.Reader.Test");
        ::CoTaskMemFree(id);
    }
}

}  // namespace
}  // namespace quillory::win32

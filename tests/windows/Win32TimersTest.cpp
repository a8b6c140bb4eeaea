// The loop's timers, and the registry saves put off through them, on the real system.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "platform/DeferredSettingsStore.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Timers.h"

namespace quillory::win32 {
namespace {

using std::chrono::milliseconds;

bool PumpUntil(const std::function<bool()>& condition, milliseconds limit = milliseconds(20'000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

// A timer runs once, in the order of its delay; a cancelled one never runs, and a task may make
// or cancel timers itself.
TEST(Win32TimersTest, EachTimerRunsOnceUnlessCancelled)
{
    Win32Timers timers(GetModuleHandleW(nullptr));
    std::vector<std::string> ran;
    Timers::Id cancelledFromATask = 0;
    timers.After(milliseconds(200), [&] { ran.push_back("late"); });
    const Timers::Id cancelled = timers.After(milliseconds(20), [&] { ran.push_back("cancelled"); });
    timers.After(milliseconds(10), [&] {
        ran.push_back("early");
        timers.Cancel(cancelledFromATask);
        timers.After(milliseconds(10), [&] { ran.push_back("made by a task"); });
    });
    cancelledFromATask = timers.After(milliseconds(150), [&] { ran.push_back("cancelled by a task"); });
    timers.Cancel(cancelled);
    timers.Cancel(0);

    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    PumpUntil([] { return false; }, milliseconds(300));
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "made by a task", "late"}));
}

// A timer left running when its owner goes never runs.
TEST(Win32TimersTest, TimersEndWithTheirOwner)
{
    bool ran = false;
    {
        Win32Timers timers(GetModuleHandleW(nullptr));
        timers.After(milliseconds(10), [&] { ran = true; });
    }
    PumpUntil([] { return false; }, milliseconds(200));
    EXPECT_FALSE(ran);
}

// A key of the test's own, counted in saves: each save of the store behind rewrites all values.
class DeferredRegistryTest : public ::testing::Test {
protected:
    ~DeferredRegistryTest() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, WideChars(keyPath_));
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuilloryTests");
    }

    std::u16string StoredTheme()
    {
        std::u16string theme;
        return registry_.ReadString(u"Theme", 16, theme) ? theme : u"(none)";
    }

    const std::u16string keyPath_ =
        u"Software\\QuilloryTests\\" + Utf8ToWide(std::to_string(::GetCurrentProcessId()) + "-deferred");
    RegistrySettingsStore registry_{keyPath_};
};

// A run of saves reaches the registry once, shortly after the first, with the last values; reads
// see them meanwhile.
TEST_F(DeferredRegistryTest, ARunOfSavesReachesTheRegistryAsOneSave)
{
    Win32Timers timers(GetModuleHandleW(nullptr));
    DeferredSettingsStore store(timers, registry_, milliseconds(50));
    for (const char16_t* theme : {u"dark", u"dim", u"dusk"}) {
        const auto writer = store.OpenForWriting();
        ASSERT_NE(writer, nullptr);
        writer->WriteString(u"Theme", theme);
        writer->WriteNumber(u"ZoomPercent", 125);
    }
    EXPECT_EQ(StoredTheme(), u"(none)");
    std::u16string theme;
    ASSERT_TRUE(store.ReadString(u"Theme", 16, theme));
    EXPECT_EQ(theme, u"dusk");

    ASSERT_TRUE(PumpUntil([&] { return StoredTheme() == u"dusk"; }));
    std::uint32_t zoom = 0;
    ASSERT_TRUE(registry_.ReadNumber(u"ZoomPercent", zoom));
    EXPECT_EQ(zoom, 125u);
}

// What waits is saved when asked (the session ends) and when the store goes.
TEST_F(DeferredRegistryTest, WhatWaitsIsSavedOnFlushAndWhenTheStoreGoes)
{
    Win32Timers timers(GetModuleHandleW(nullptr));
    {
        DeferredSettingsStore store(timers, registry_, std::chrono::hours(1));
        store.OpenForWriting()->WriteString(u"Theme", u"dark");
        store.Flush();
        EXPECT_EQ(StoredTheme(), u"dark");
        store.OpenForWriting()->WriteString(u"Theme", u"dim");
        EXPECT_EQ(StoredTheme(), u"dark");
    }
    EXPECT_EQ(StoredTheme(), u"dim");
}

}  // namespace
}  // namespace quillory::win32

/*
 * Checks that a store which holds settings back for a delay passes them on as one save, and that
 * reads see the held values meanwhile. The recording store turns each opening for writing into one
 * string, so comparing its list shows both how many saves landed and what they held. Each test
 * declares the loop, the recording store, the timers and then the store under test, so that the
 * store goes first and can still reach the others as it does.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "platform/DeferredSettingsStore.h"
#include "platform/posix/LoopTimers.h"
#include "tests/adapter/LoopRunning.h"

namespace quillory::posix {
namespace {

using std::chrono::milliseconds;

// A store behind that keeps each save it receives as one line of text.
class RecordingStore final : public SettingsStore {
public:
    // Names match by exact case and the size argument is ignored, so the caseless lookup and the
    // size check that the tests see cannot come from here.
    bool ReadString(std::u16string_view name, std::size_t, std::u16string& value) const override
    {
        const auto found = strings.find(WideToUtf8(name));
        if (found == strings.end()) return false;
        value = Utf8ToWide(found->second);
        return true;
    }
    bool ReadNumber(std::u16string_view, std::uint32_t&) const override { return false; }
    std::unique_ptr<SettingsWriter> OpenForWriting() override
    {
        if (!writable) return nullptr;
        // The line begins when the store is opened, so even a save that writes no values would be
        // counted.
        saves.emplace_back();
        return std::make_unique<Writer>(saves.back());
    }

    std::map<std::string, std::string> strings;
    std::vector<std::string> saves;
    bool writable = true;

private:
    class Writer final : public SettingsWriter {
    public:
        explicit Writer(std::string& save) : save_(save) {}
        bool WriteString(std::u16string_view name, std::u16string_view value) override
        {
            save_ += WideToUtf8(name) + "=" + WideToUtf8(value) + " ";
            return true;
        }
        bool WriteNumber(std::u16string_view name, std::uint32_t value) override
        {
            save_ += WideToUtf8(name) + "=" + std::to_string(value) + " ";
            return true;
        }

    private:
        // Refers into the list of saves, which may move its strings when it grows: a writer must
        // be finished with before the next OpenForWriting.
        std::string& save_;
    };
};

// A failed ASSERT_NE leaves only this helper, and the calling test carries on.
void Save(SettingsStore& store, std::u16string_view theme, std::uint32_t zoom)
{
    const auto writer = store.OpenForWriting();
    ASSERT_NE(writer, nullptr);
    writer->WriteString(u"Theme", theme);
    writer->WriteNumber(u"ZoomPercent", zoom);
}

TEST(DeferredSettingsStore, ABurstOfSavesIsOneSaveOfTheLastValuesAfterTheDelay)
{
    EventLoop loop;
    RecordingStore behind;
    behind.strings["Language"] = "ja";
    LoopTimers timers(loop);
    DeferredSettingsStore store(timers, behind, milliseconds(20));
    // The last round has zoom 1000, which is even, so "light" and 1000 are left waiting before the
    // next line replaces the theme.
    for (std::uint32_t zoom = 1; zoom <= 1000; ++zoom) Save(store, zoom % 2 ? u"dark" : u"light", zoom);
    store.OpenForWriting()->WriteString(u"THEME", u"dusk");
    // The loop has not run yet, so this holds even if the burst took longer than the delay.
    EXPECT_TRUE(behind.saves.empty());

    // What waits is what reads see, by any case of its name; other names come from behind.
    std::u16string text;
    std::uint32_t number = 0;
    EXPECT_TRUE(store.ReadString(u"theme", 16, text));
    EXPECT_EQ(text, u"dusk");
    EXPECT_FALSE(store.ReadString(u"Theme", 4, text)) << "four units and the terminator do not fit in four";
    EXPECT_FALSE(store.ReadNumber(u"Theme", number));
    EXPECT_TRUE(store.ReadNumber(u"zoompercent", number));
    EXPECT_EQ(number, 1000u);
    EXPECT_TRUE(store.ReadString(u"Language", 16, text));
    EXPECT_EQ(text, u"ja");

    ASSERT_TRUE(RunUntil(loop, [&] { return !behind.saves.empty(); }));
    EXPECT_EQ(behind.saves, std::vector<std::string>{"THEME=dusk ZoomPercent=1000 "});

    Save(store, u"light", 90);
    ASSERT_TRUE(RunUntil(loop, [&] { return behind.saves.size() == 2; }));
    EXPECT_EQ(behind.saves.back(), "Theme=light ZoomPercent=90 ");
}

// Closing the window or a request to end ends the loop at once: what waits is saved as the
// store goes, and a flush with nothing waiting saves nothing.
TEST(DeferredSettingsStore, WhatWaitsIsSavedByFlushAndWhenTheStoreGoes)
{
    EventLoop loop;
    RecordingStore behind;
    {
        LoopTimers timers(loop);
        // An hour keeps the timer out of the test: only Flush or the destructor can save.
        DeferredSettingsStore store(timers, behind, std::chrono::hours(1));
        Save(store, u"dark", 110);
        store.Flush();
        store.Flush();
        EXPECT_EQ(behind.saves, std::vector<std::string>{"Theme=dark ZoomPercent=110 "});
        Save(store, u"dim", 125);
    }
    EXPECT_EQ(behind.saves.back(), "Theme=dim ZoomPercent=125 ");
    EXPECT_EQ(behind.saves.size(), 2u);
}

TEST(DeferredSettingsStore, ASaveTheStoreBehindRefusesIsDroppedAndTheNextOneStillLands)
{
    EventLoop loop;
    RecordingStore behind;
    LoopTimers timers(loop);
    DeferredSettingsStore store(timers, behind, milliseconds(1));
    behind.writable = false;
    Save(store, u"dark", 110);
    store.Flush();
    std::u16string text;
    // The refused values no longer wait, so the read goes on to the store behind, which has no
    // Theme either.
    EXPECT_FALSE(store.ReadString(u"Theme", 16, text));
    behind.writable = true;
    Save(store, u"dim", 125);
    ASSERT_TRUE(RunUntil(loop, [&] { return !behind.saves.empty(); }));
    EXPECT_EQ(behind.saves, std::vector<std::string>{"Theme=dim ZoomPercent=125 "});
}

}  // namespace
}  // namespace quillory::posix

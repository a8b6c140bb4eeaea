#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/TextConversion.h"
#include "platform/SettingsStore.h"

namespace quillory::contract {

// What the settings logic relies on of a store, for any implementation. `Traits` gives:
//
//   SettingsStore& Store();     an empty store in a place of the test's own
//   SettingsStore& Reopened();  a store over the same place, as the next run of the program opens it
//   bool MakeUnwritable();      saves to that place fail from now on; false where that cannot be arranged
template <typename Traits>
class SettingsStoreContract : public ::testing::Test {
protected:
    // One save: strings and numbers in the order given.
    void Save(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> strings,
              std::initializer_list<std::pair<std::u16string_view, std::uint32_t>> numbers = {})
    {
        const std::unique_ptr<SettingsWriter> writer = store_.OpenForWriting();
        ASSERT_NE(writer, nullptr);
        for (const auto& [name, value] : strings) EXPECT_TRUE(writer->WriteString(name, value));
        for (const auto& [name, value] : numbers) EXPECT_TRUE(writer->WriteNumber(name, value));
    }

    static std::optional<std::u16string> String(const SettingsStore& store, std::u16string_view name,
                                                std::size_t capacity = 64)
    {
        std::u16string value = u"unchanged";
        if (!store.ReadString(name, capacity, value)) {
            EXPECT_EQ(value, u"unchanged") << "a failed read leaves the output alone";
            return std::nullopt;
        }
        return value;
    }

    static std::optional<std::uint32_t> Number(const SettingsStore& store, std::u16string_view name)
    {
        std::uint32_t value = 7;
        if (!store.ReadNumber(name, value)) {
            EXPECT_EQ(value, 7u) << "a failed read leaves the output alone";
            return std::nullopt;
        }
        return value;
    }

    Traits traits_;
    SettingsStore& store_ = traits_.Store();
};

TYPED_TEST_SUITE_P(SettingsStoreContract);

TYPED_TEST_P(SettingsStoreContract, NothingIsReadBeforeTheFirstSave)
{
    EXPECT_EQ(this->String(this->store_, u"Theme"), std::nullopt);
    EXPECT_EQ(this->Number(this->store_, u"ZoomPercent"), std::nullopt);
}

TYPED_TEST_P(SettingsStoreContract, SavedValuesReadBackUnderAnyAsciiCase)
{
    this->Save({{u"Theme", u"dusk"}}, {{u"ZoomPercent", 125}});
    for (SettingsStore* store : {&this->store_, &this->traits_.Reopened()}) {
        EXPECT_EQ(this->String(*store, u"Theme"), u"dusk");
        EXPECT_EQ(this->String(*store, u"THEME"), u"dusk");
        EXPECT_EQ(this->Number(*store, u"zoompercent"), 125u);
        EXPECT_EQ(this->Number(*store, u"ZoomPercentage"), std::nullopt);
    }
}

// The capacity counts UTF-16 units and the terminator, as a registry read into a fixed buffer does.
TYPED_TEST_P(SettingsStoreContract, AStringFitsOnlyWithItsTerminator)
{
    const struct {
        std::u16string_view value;
        std::size_t capacity;
        bool fits;
    } cases[] = {
        {u"123456789012345", 16, true},
        {u"1234567890123456", 16, false},
        {u"1234567890123\U0001F600", 16, true},  // 13 units and a pair
        {u"12345678901234\U0001F600", 16, false},
        {u"\u65e5\u672c\u8a9e", 4, true},
        {u"", 1, true},
        {u"x", 1, false},
    };
    for (const auto& c : cases) {
        this->Save({{u"Value", c.value}});
        const std::optional<std::u16string> read = this->String(this->traits_.Reopened(), u"value", c.capacity);
        EXPECT_EQ(read.has_value(), c.fits) << WideToUtf8(c.value) << " in " << c.capacity;
        if (read && c.fits) {
            EXPECT_EQ(*read, c.value);
        }
    }
}

TYPED_TEST_P(SettingsStoreContract, EachValueHasOneTypeAndTheLastSaveDecidesIt)
{
    this->Save({{u"Text", u"125"}}, {{u"Count", 0}, {u"Largest", 4'294'967'295u}});
    EXPECT_EQ(this->Number(this->store_, u"Text"), std::nullopt);
    EXPECT_EQ(this->String(this->store_, u"Count"), std::nullopt);
    EXPECT_EQ(this->Number(this->store_, u"Count"), 0u);
    EXPECT_EQ(this->Number(this->store_, u"Largest"), 4'294'967'295u);

    this->Save({{u"COUNT", u"now text"}}, {{u"text", 3}});
    const SettingsStore& reopened = this->traits_.Reopened();
    EXPECT_EQ(this->String(reopened, u"Count"), u"now text");
    EXPECT_EQ(this->Number(reopened, u"Count"), std::nullopt);
    EXPECT_EQ(this->Number(reopened, u"Text"), 3u);
    EXPECT_EQ(this->String(reopened, u"Text"), std::nullopt);
}

TYPED_TEST_P(SettingsStoreContract, ASaveKeepsWhatItDoesNotWrite)
{
    this->Save({{u"Theme", u"dark"}, {u"Language", u"\u65e5\u672c\u8a9e \U0001F600"}});
    this->Save({{u"theme", u"light"}}, {{u"ZoomPercent", 90}});
    const SettingsStore& reopened = this->traits_.Reopened();
    EXPECT_EQ(this->String(reopened, u"Theme"), u"light");
    EXPECT_EQ(this->String(reopened, u"Language"), u"\u65e5\u672c\u8a9e \U0001F600");
    EXPECT_EQ(this->Number(reopened, u"ZoomPercent"), 90u);
}

// A save is kept whole or not at all: one that cannot be written leaves the values as they were.
TYPED_TEST_P(SettingsStoreContract, ASaveThatCannotBeWrittenLeavesTheOldValues)
{
    this->Save({{u"Theme", u"dark"}});
    if (!this->traits_.MakeUnwritable()) GTEST_SKIP() << "this process may write anywhere";
    if (const std::unique_ptr<SettingsWriter> writer = this->store_.OpenForWriting()) {
        (void)writer->WriteString(u"Theme", u"light");
        (void)writer->WriteNumber(u"ZoomPercent", 90);
    }
    const SettingsStore& reopened = this->traits_.Reopened();
    EXPECT_EQ(this->String(reopened, u"Theme"), u"dark");
    EXPECT_EQ(this->Number(reopened, u"ZoomPercent"), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(SettingsStoreContract, NothingIsReadBeforeTheFirstSave,
                            SavedValuesReadBackUnderAnyAsciiCase, AStringFitsOnlyWithItsTerminator,
                            EachValueHasOneTypeAndTheLastSaveDecidesIt, ASaveKeepsWhatItDoesNotWrite,
                            ASaveThatCannotBeWrittenLeavesTheOldValues);

}  // namespace quillory::contract

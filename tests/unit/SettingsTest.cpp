/*
 * Checks how the four reader settings, theme, zoom, text width and language, are named, parsed,
 * loaded and saved. The first tests call the conversion functions directly. LoadSettingsTest then
 * fills a fake store and runs QuilloryApp::LoadSettings over it, and the SaveSettings tests run
 * the other way, from the app's fields to the store. A save and a load agree only while the names,
 * the parsers and the zoom steps agree, so the last test sends one set of values through both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/TextConversion.h"
#include "settings/SystemTheme.h"
#include "state/SettingValues.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;
using testing::FakeSettingsStore;

// A value outside the enumerators gets the name of the default, so the text written for a setting
// is one its parser accepts.
TEST(SettingValues, NamesAndOutOfRangeValues)
{
    EXPECT_EQ(ThemeName(Theme::System), "system");
    EXPECT_EQ(ThemeName(Theme::Light), "light");
    EXPECT_EQ(ThemeName(Theme::Dark), "dark");
    EXPECT_EQ(ThemeName(Theme::Dim), "dim");
    EXPECT_EQ(ThemeName(Theme::Dusk), "dusk");
    EXPECT_EQ(ThemeName(static_cast<Theme>(5)), "system");
    EXPECT_EQ(TextWidthName(TextWidth::Narrow), "narrow");
    EXPECT_EQ(TextWidthName(TextWidth::Wide), "wide");
    EXPECT_EQ(TextWidthName(TextWidth::Full), "full");
    EXPECT_EQ(TextWidthName(static_cast<TextWidth>(3)), "narrow");
    EXPECT_EQ(LanguageSettingName(LanguageSetting::System), "system");
    EXPECT_EQ(LanguageSettingName(LanguageSetting::En), "en");
    EXPECT_EQ(LanguageSettingName(LanguageSetting::ZhCn), "zh-CN");
    EXPECT_EQ(LanguageSettingName(LanguageSetting::Ja), "ja");
    EXPECT_EQ(LanguageSettingName(static_cast<LanguageSetting>(0xFFFFFFFF)), "system");
}

TEST(SettingValues, ParsersFoldAsciiCaseButNeverTrim)
{
    // Letters match in either case, but a space before or after the word, or extra letters, makes
    // it unknown and gives System. The last row holds a two-byte UTF-8 letter, which must not be
    // folded to a plain "a". Its hex escape ends before "r" because "r" is not a hex digit.
    const struct {
        std::string_view text;
        Theme theme;
    } themes[] = {
        {"DUSK", Theme::Dusk},    {"Dim", Theme::Dim},       {"light", Theme::Light}, {" dark", Theme::System},
        {"dark ", Theme::System}, {"darker", Theme::System}, {"", Theme::System},     {"d\xC3\xA4rk", Theme::System},
    };
    for (const auto& c : themes) EXPECT_EQ(ParseTheme(c.text), c.theme) << c.text;

    EXPECT_EQ(ParseTextWidth("WIDE"), TextWidth::Wide);
    EXPECT_EQ(ParseTextWidth("Full"), TextWidth::Full);
    // A trailing tab is not trimmed, so the text is unknown and the default width comes back.
    EXPECT_EQ(ParseTextWidth("full\t"), TextWidth::Narrow);

    const struct {
        std::string_view text;
        LanguageSetting language;
    } languages[] = {
        {"ZH-cn", LanguageSetting::ZhCn}, {"zh-cn", LanguageSetting::ZhCn},   {"JA", LanguageSetting::Ja},
        {"En", LanguageSetting::En},      {"zh_CN", LanguageSetting::System}, {"zh", LanguageSetting::System},
    };
    // Only the full tag with a hyphen names Chinese: "zh_CN" and a bare "zh" both fall back to
    // System.
    for (const auto& c : languages) EXPECT_EQ(ParseLanguage(c.text), c.language) << c.text;
}

TEST(SettingValues, SnapZoomFactorRejectsWhatIsNotANumberInRange)
{
    // NaN compares unequal to everything, so a plain distance or range test could let it through.
    // The result must be the ordinary 1.0.
    EXPECT_EQ(SnapZoomFactor(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ(SnapZoomFactor(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(SnapZoomFactor(-std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(SnapZoomFactor(-0.5), 1.0);
    // A factor up to 0.01 beyond either end is still accepted and snaps to the end step: 0.49
    // gives 0.5 and 3.01 gives 3.0.
    EXPECT_EQ(SnapZoomFactor(0.49), 0.5);
    EXPECT_EQ(SnapZoomFactor(3.01), 3.0);
    // The next double above 3.01 is already rejected, which fixes the upper limit as inclusive.
    // Rejected means 1.0, not the nearest end.
    EXPECT_EQ(SnapZoomFactor(std::nextafter(3.01, 4.0)), 1.0);
}

TEST(SettingValues, ZoomPercentOfEveryStep)
{
    // Matched to ZoomSteps by index, and the loop below runs to the size of ZoomSteps, so a step
    // added there needs its percent added here at the same position.
    const std::int32_t percents[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) EXPECT_EQ(ZoomPercent(ZoomSteps[i]), percents[i]);
    // Every step survives a save and a load unchanged.
    for (const double step : ZoomSteps) EXPECT_EQ(SnapZoomFactor(ZoomPercent(step) / 100.0), step);
}

TEST(SettingValues, EffectiveThemeResolvesOnlySystem)
{
    // The desktop's preference counts only when the setting is System; a theme chosen by name
    // ignores it in both directions.
    EXPECT_EQ(EffectiveTheme(Theme::System, true), Theme::Dark);
    EXPECT_EQ(EffectiveTheme(Theme::System, false), Theme::Light);
    EXPECT_EQ(EffectiveTheme(Theme::Dim, false), Theme::Dim);
    EXPECT_EQ(EffectiveTheme(Theme::Dim, true), Theme::Dim);
    EXPECT_EQ(EffectiveTheme(Theme::Light, true), Theme::Light);
    // An undefined value is resolved like System, so with a dark desktop it becomes Dark.
    EXPECT_EQ(EffectiveTheme(static_cast<Theme>(9), true), Theme::Dark);
}

TEST(SystemTheme, FollowsTheDesktopOnEveryCall)
{
    AppHarness h;
    // The preference changes between two calls on one object, so an answer remembered from the
    // first call would fail the second check.
    h.fakes.user.prefersDark = true;
    EXPECT_TRUE(SystemUsesDarkTheme(h.fakes.user));
    h.fakes.user.prefersDark = false;
    EXPECT_FALSE(SystemUsesDarkTheme(h.fakes.user));
}

class LoadSettingsTest : public ::testing::Test {
protected:
    void Load()
    {
        // Values from an earlier run must not survive a load that finds nothing.
        h.app.theme = Theme::Dim;
        h.app.zoomFactor = 2.0;
        h.app.textWidth = TextWidth::Full;
        h.app.language = LanguageSetting::Ja;
        h.app.LoadSettings();
    }

    AppHarness h;
    // A reference into h, so it must stay declared after h: members are initialized in the order
    // of their declaration.
    FakeSettingsStore& store = h.fakes.settings;
};

TEST_F(LoadSettingsTest, NothingStoredGivesDefaultsAndWritesNothing)
{
    // The locale name is kept as the platform reports it, encoding suffix included. It goes to
    // systemLanguage, while the language setting itself stays System.
    h.fakes.user.localeName = "ja_JP.UTF-8";
    Load();
    EXPECT_EQ(h.app.theme, Theme::System);
    EXPECT_EQ(h.app.zoomFactor, 1.0);
    EXPECT_EQ(h.app.textWidth, TextWidth::Narrow);
    EXPECT_EQ(h.app.language, LanguageSetting::System);
    EXPECT_EQ(h.app.systemLanguage, "ja_JP.UTF-8");
    // Loading must not write the defaults back, or an empty store would be filled just by
    // starting.
    EXPECT_EQ(store.saves, 0);
    EXPECT_TRUE(store.values.empty());

    // The second load has to replace the locale name left by the first one, even with an empty
    // string.
    h.fakes.user.localeName.clear();
    Load();
    EXPECT_EQ(h.app.systemLanguage, "");
}

TEST_F(LoadSettingsTest, NamesIgnoreCaseAndEachBadValueFallsBackAlone)
{
    // The four names are spelled in other cases than the ones SaveSettings writes, and they must
    // still be found.
    store.Put(u"theme", u"DUSK");
    store.Put(u"ZOOMPERCENT", u"150");  // a string where a number belongs
    store.Put(u"TextWidth", u"wide");
    store.Put(u"language", u"ZH-cn");
    Load();
    EXPECT_EQ(h.app.theme, Theme::Dusk);
    // 1.0 is the default. It is neither the stored 150 percent nor the 2.0 that Load() put there,
    // and the settings around it still load.
    EXPECT_EQ(h.app.zoomFactor, 1.0);
    EXPECT_EQ(h.app.textWidth, TextWidth::Wide);
    EXPECT_EQ(h.app.language, LanguageSetting::ZhCn);

    store.values.clear();
    // The number is not taken as an enumerator; a value of the wrong type counts as absent.
    store.Put(u"Theme", std::uint32_t{2});  // a number where a string belongs
    store.Put(u"ZoomPercent", std::uint32_t{150});
    store.Put(u"TextWidth", u" wide");
    Load();
    EXPECT_EQ(h.app.theme, Theme::System);
    EXPECT_EQ(h.app.zoomFactor, 1.5);
    EXPECT_EQ(h.app.textWidth, TextWidth::Narrow);
}

// A stored string counts up to its first terminator, and the read buffer holds 15 units and the
// terminator: one unit more and the read fails, whatever the text before the terminator says.
TEST_F(LoadSettingsTest, StringsOfSixteenUnitsOrMoreDoNotFit)
{
    // Four units of text, one terminator and ten of filler make 15, the most that fits.
    const std::u16string fits = std::u16string(u"dark") + u'\0' + std::u16string(10, u'x');
    ASSERT_EQ(fits.size(), 15u);
    store.Put(u"Theme", fits);
    Load();
    EXPECT_EQ(h.app.theme, Theme::Dark);

    // The sixteenth unit makes the read fail as a whole. The text is not cut to "dark", so the
    // theme falls back to System.
    store.Put(u"Theme", fits + u'x');
    Load();
    EXPECT_EQ(h.app.theme, Theme::System);
}

TEST_F(LoadSettingsTest, StoredPercentSnapsToTheNearestStep)
{
    // The nearest step wins: 58 is 8 away from 50 and 9 from 67, so it gives 0.5, while 59 gives
    // 0.67. A tie goes to the lower step, as with 95 between 90 and 100. 49 and 301 are the last
    // percents accepted at either end; beyond them the result is 1.0.
    const struct {
        std::uint32_t percent;
        double factor;
    } cases[] = {
        {49, 0.5}, {48, 1.0}, {301, 3.0}, {302, 1.0}, {0, 1.0},  {72, 0.75}, {4294967295u, 1.0},
        {95, 0.9}, {85, 0.8}, {105, 1.0}, {67, 0.67}, {58, 0.5}, {59, 0.67}, {275, 2.5},
    };
    for (const auto& c : cases) {
        store.Put(u"ZoomPercent", c.percent);
        // Load() first sets the zoom to 2.0, so no case can pass on the result of the one before
        // it.
        Load();
        EXPECT_EQ(h.app.zoomFactor, c.factor) << c.percent;
    }
}

TEST(SaveSettings, WritesAllFourInOrderEveryTime)
{
    // Records the writes of each save, in order.
    class RecordingStore final : public SettingsStore {
    public:
        // Kept in the store and not in the writer, so the log outlives each writer and collects
        // several saves in one list.
        std::vector<std::string> writes;
        bool ReadString(std::u16string_view, std::size_t, std::u16string&) const override { return false; }
        bool ReadNumber(std::u16string_view, std::uint32_t&) const override { return false; }
        std::unique_ptr<SettingsWriter> OpenForWriting() override
        {
            class Writer final : public SettingsWriter {
            public:
                explicit Writer(std::vector<std::string>& log) : log_(log) {}
                // Logs the moment the writer is released, which shows that each save gives up its
                // writer after the fourth value and before the next save begins.
                ~Writer() override { log_.push_back("end"); }
                bool WriteString(std::u16string_view name, std::u16string_view value) override
                {
                    log_.push_back(WideToUtf8(name) + "=\"" + WideToUtf8(value) + "\"");
                    return false;  // a failed write must not stop the others
                }
                bool WriteNumber(std::u16string_view name, std::uint32_t value) override
                {
                    log_.push_back(WideToUtf8(name) + "=" + std::to_string(value));
                    return false;
                }

            private:
                // Refers to the store's vector, so a writer must be destroyed before the store.
                std::vector<std::string>& log_;
            };
            return std::make_unique<Writer>(writes);
        }
    };

    testing::FakePlatform fakes;
    RecordingStore store;
    // Built by hand from the fakes so that the recording store can take the place of the fake
    // settings store.
    Platform platform{fakes.files,          store,           fakes.clock,  fakes.environment, fakes.user,
                      fakes.webViewRuntime, fakes.clipboard, fakes.links,  fakes.filePicker,  fakes.windowSystem,
                      fakes.singleInstance, fakes.process,   fakes.wording};
    QuilloryApp app(platform, u"/opt/quillory", {});
    app.zoomFactor = 0.67;
    app.SaveSettings();
    app.theme = Theme::Dusk;
    app.textWidth = TextWidth::Full;
    app.language = LanguageSetting::ZhCn;
    app.SaveSettings();
    // The zoom did not change between the two saves and is written again all the same. Each list
    // runs through all four settings although every write reports failure. 0.67 is stored as the
    // whole number 67.
    EXPECT_EQ(store.writes,
              (std::vector<std::string>{R"(Theme="system")", "ZoomPercent=67", R"(TextWidth="narrow")",
                                        R"(Language="system")", "end", R"(Theme="dusk")", "ZoomPercent=67",
                                        R"(TextWidth="full")", R"(Language="zh-CN")", "end"}));
}

TEST(SaveSettings, WhatIsSavedLoadsBackAndAFailedOpenWritesNothing)
{
    AppHarness h;
    h.app.theme = Theme::Dim;
    h.app.zoomFactor = 2.5;
    h.app.textWidth = TextWidth::Wide;
    h.app.language = LanguageSetting::Ja;
    // With the store refusing to open, SaveSettings has nothing to write to and must return
    // without leaving a part of the values behind.
    h.fakes.settings.failOpenForWriting = true;
    h.app.SaveSettings();
    EXPECT_TRUE(h.fakes.settings.values.empty());

    h.fakes.settings.failOpenForWriting = false;
    h.fakes.settings.Put(u"theme", u"light");  // replaced under its own spelling, not duplicated
    h.app.SaveSettings();
    EXPECT_EQ(h.fakes.settings.saves, 1);
    // Four settings and four entries: writing the theme replaced the existing "theme" entry, where
    // an exact match of names would have left five.
    EXPECT_EQ(h.fakes.settings.values.size(), 4u);

    // A second app that gets only the stored values, so what it loads can't come from the fields
    // of the first.
    AppHarness fresh;
    fresh.fakes.settings.values = h.fakes.settings.values;
    fresh.app.LoadSettings();
    EXPECT_EQ(fresh.app.theme, Theme::Dim);
    EXPECT_EQ(fresh.app.zoomFactor, 2.5);
    EXPECT_EQ(fresh.app.textWidth, TextWidth::Wide);
    EXPECT_EQ(fresh.app.language, LanguageSetting::Ja);
}

}  // namespace
}  // namespace quillory

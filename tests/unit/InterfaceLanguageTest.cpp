/*
 * Checks how the interface language is chosen and how texts are looked up in it. A locale name is
 * reduced to en, zh-CN or ja, an explicit setting takes precedence over it, and LocalizedText then
 * picks the wording for the resulting code. The later tests walk the texts of both systems in
 * these languages to find gaps, duplicates and sentences that name the wrong system.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/TextConversion.h"
#include "settings/InterfaceLanguage.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;

TEST(InterfaceLanguage, SystemSettingFollowsTheLocaleName)
{
    // Subtags end at '-' or '_' and are compared without regard to case, so JA is Japanese, while
    // jam and zho are not matched by their first two letters. For Chinese a script outweighs the
    // region: zh-Hans-HK gives zh-CN although zh-HK gives en, and zh-Hant-CN gives en. What
    // follows '.' or '@' has no influence.
    const struct {
        std::string_view locale;
        std::string_view language;
    } cases[] = {
        {"en-US", "en"},         {"ja-JP", "ja"},       {"JA", "ja"},
        {"jam", "en"},           {"ja_JP.eucJP", "ja"}, {"zh-CN", "zh-CN"},
        {"zh-SG", "zh-CN"},      {"zh", "zh-CN"},       {"zh-Hans-HK", "zh-CN"},
        {"ZH_hans_TW", "zh-CN"}, {"zh-TW", "en"},       {"zh-HK", "en"},
        {"zh-MO", "en"},         {"zh-Hant-CN", "en"},  {"zh-Hant", "en"},
        {"zh-twn", "zh-CN"},  // a region is a whole subtag
        {"zho", "en"},           {"zh_TW.UTF-8", "en"}, {"zh_CN.UTF-8@pinyin", "zh-CN"},
        {"zh_CN@x.tw", "zh-CN"},  // whichever of '.' and '@' comes first ends the name
        {"fr-FR", "en"},         {"C", "en"},           {"", "en"},
    };
    AppHarness h;
    for (const auto& c : cases) {
        // The language setting stays as the harness made it; the expected values hold only while
        // that setting follows the system.
        h.app.systemLanguage = c.locale;
        EXPECT_EQ(h.app.InterfaceLanguage(), c.language) << c.locale;
    }
}

TEST(InterfaceLanguage, AnExplicitSettingWinsOverTheLocale)
{
    AppHarness h;
    h.app.systemLanguage = "zh-CN";
    h.app.language = LanguageSetting::Ja;
    EXPECT_EQ(h.app.InterfaceLanguage(), "ja");
    EXPECT_EQ(LocalizedText(LocalizedTextId::StartFailureCaption, h.app.InterfaceLanguage()),
              u"Quillory を起動できませんでした");
    h.app.language = LanguageSetting::En;
    EXPECT_EQ(h.app.InterfaceLanguage(), "en");
    // The locale now names a different language from the setting made next, so zh-CN can come from
    // the setting alone.
    h.app.systemLanguage = "ja";
    h.app.language = LanguageSetting::ZhCn;
    EXPECT_EQ(h.app.InterfaceLanguage(), "zh-CN");
    h.app.language = static_cast<LanguageSetting>(7);  // read like "system"
    // The locale is still the ja set above, and that is where this answer comes from.
    EXPECT_EQ(h.app.InterfaceLanguage(), "ja");
}

// The result outlives the name it came from: it is one of three fixed texts.
TEST(InterfaceLanguage, ResultNeverPointsIntoTheInput)
{
    std::string name = "ja";
    const std::string_view language = NormalizeLocaleName(name);
    // The new text has the same length, so it overwrites the string's buffer in place, and a view
    // into that buffer would now read xx.
    name = "xx";
    EXPECT_EQ(language, "ja");
}

TEST(LocalizedText, ChoosesByExactLanguageCode)
{
    // The lookup does not normalise its code: zh-cn and JA match nothing and fall back to English,
    // as an empty code does. A caller therefore needs the exact spelling that InterfaceLanguage
    // and NormalizeLocaleName return.
    const struct {
        std::string_view code;
        std::u16string_view caption;
        std::u16string_view allFiles;
    } cases[] = {
        {"en", u"Quillory could not start", u"All files"},
        {"zh-CN", u"Quillory 无法启动", u"所有文件"},
        {"ja", u"Quillory を起動できませんでした", u"すべてのファイル"},
        {"zh-cn", u"Quillory could not start", u"All files"},
        {"JA", u"Quillory could not start", u"All files"},
        {"", u"Quillory could not start", u"All files"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedText(LocalizedTextId::StartFailureCaption, c.code), c.caption) << c.code;
        EXPECT_EQ(LocalizedText(LocalizedTextId::FilePickerAllFilter, c.code), c.allFiles) << c.code;
    }
    EXPECT_EQ(LocalizedText(WindowsWording().webViewRuntimeMissing, "zh-CN"),
              u"Quillory 需要 Microsoft Edge WebView2 运行时。请安装或修复 WebView2，然后重试。");
    EXPECT_EQ(LocalizedText(WindowsWording().readerSurfaceFailed, "JA"),
              u"Windows could not create Quillory's reader surface.");
    EXPECT_EQ(LocalizedText(LocalizedTextId::FilePickerTitle, "ja"), u"Markdown ファイルを開く");
}

// Catches a text missing from a language, two ids sharing one entry, or a system's sentence that
// names another system.
TEST(LocalizedText, EveryTextIsDistinctInEveryLanguage)
{
    constexpr LocalizedTextId ids[] = {
        LocalizedTextId::StartFailureCaption,
        LocalizedTextId::FilePickerTitle,
        LocalizedTextId::FilePickerMarkdownFilter,
        LocalizedTextId::FilePickerAllFilter,
    };
    // One set serves the whole run, so a text must also differ from those of the other languages
    // and the other system. Three languages, each with 4 shared texts and 2 * 3 system sentences,
    // come to 30 entries.
    std::set<std::u16string_view> seen;
    for (const std::string_view code : {"en", "zh-CN", "ja"}) {
        for (const LocalizedTextId id : ids) {
            const std::u16string_view text = LocalizedText(id, code);
            EXPECT_FALSE(text.empty());
            EXPECT_TRUE(seen.insert(text).second) << code << ": " << WideToUtf8(text);
        }
        for (const SystemWording* wording : {&WindowsWording(), &LinuxWording()}) {
            for (const LocalizedSentence* sentence : {&wording->webViewRuntimeMissing, &wording->readerSurfaceFailed,
                                                      &wording->runtimeInitializationFailed}) {
                const std::u16string_view text = LocalizedText(*sentence, code);
                EXPECT_FALSE(text.empty());
                EXPECT_TRUE(seen.insert(text).second) << code << ": " << WideToUtf8(text);
            }
        }
    }
}

// Each system's sentences speak of its own services only.
TEST(SystemWording, NoSystemsSentenceNamesTheOther)
{
    // Flattens a wording into 12 views: three texts that have a single form, and three sentences
    // in three languages each. The list refers to the wording's texts and does not copy them, so
    // the wording must outlive it.
    const auto sentences = [](const SystemWording& wording) {
        std::vector<std::u16string_view> all = {wording.clipboardBusy, wording.linkFailed, wording.pickerUnavailable};
        for (const LocalizedSentence* sentence :
             {&wording.webViewRuntimeMissing, &wording.readerSurfaceFailed, &wording.runtimeInitializationFailed}) {
            all.insert(all.end(), {sentence->en, sentence->zhCn, sentence->ja});
        }
        return all;
    };
    for (const std::u16string_view text : sentences(LinuxWording())) {
        for (const std::u16string_view name : {u"Windows", u"WebView2", u"Microsoft"}) {
            EXPECT_EQ(text.find(name), std::u16string_view::npos) << WideToUtf8(text);
        }
    }
    // The reverse check has its own list of names: these sentences may mention Windows and
    // WebView2, but not the browser engine or helper programs that belong to the other system.
    for (const std::u16string_view text : sentences(WindowsWording())) {
        for (const std::u16string_view name : {u"Chromium", u"Linux", u"xdg-open", u"zenity"}) {
            EXPECT_EQ(text.find(name), std::u16string_view::npos) << WideToUtf8(text);
        }
    }
    EXPECT_EQ(WindowsWording().copiedLineEnds, LineEnds::CrLf);
    EXPECT_EQ(LinuxWording().copiedLineEnds, LineEnds::Lf);
}

}  // namespace
}  // namespace quillory

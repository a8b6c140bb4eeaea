/*
 * Sends page messages to an application with three open documents and compares what each one
 * changed. The harness keeps a snapshot of the state as text fields, and Changes takes a second
 * one and returns the fields that differ. Taking a snapshot also takes the posted messages, so a
 * test reads its replies either through Changes or through TakePosted, not both.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;

// Three open documents, the last one active, with nothing posted yet.
struct CommandHarness : AppHarness {
    CommandHarness()
    {
        fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n");
        fakes.files.AddFile(u"C:\\Docs\\b.md", "# B\n");
        fakes.files.AddFile(u"C:\\Docs\\c.md", "# C\n");
        fakes.files.AddFile(u"C:\\Docs\\x.md", "# X\n");
        app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"});
        // Opening the documents posts messages of its own. They are taken here so that the
        // snapshot on the next line has an empty sent field.
        TakePosted();
        before = State();
    }

    // What a command changed: the fields that differ from the state before it, in one line.
    std::string Changes()
    {
        const std::vector<std::string> after = State();
        std::string changes;
        // Fields are compared by position, so State must return the same fields in the same order
        // each time. The snapshot in before is not renewed: a second call reports changes since
        // construction, except for messages, which the first call has already taken.
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i]) changes += (changes.empty() ? "" : " ") + after[i];
        }
        return changes;
    }

private:
    std::vector<std::string> State()
    {
        std::string tabList = "tabs=";
        for (const DocumentTab& tab : app.tabs) tabList += std::to_string(tab.id) + ":" + WideToUtf8(tab.name) + ",";
        std::string sent = "sent=";
        // The raw string needs its own delimiter because the pattern contains a closing
        // parenthesis followed by a quote. Only a type at the very start of the message counts; a
        // message that begins otherwise appears as a question mark.
        static const std::regex type(R"re(^\{"type":"(\w+)")re");
        for (const std::string& message : TakePosted()) {
            std::smatch match;
            sent += std::regex_search(message, match, type) ? match[1].str() + "," : "?,";
        }
        return {"active=" + std::to_string(app.activeTabId),
                tabList,
                "zoom=" + std::to_string(ZoomPercent(app.zoomFactor)),
                "theme=" + std::string(ThemeName(app.theme)),
                "width=" + std::string(TextWidthName(app.textWidth)),
                "language=" + std::string(LanguageSettingName(app.language)),
                "pickers=" + std::to_string(fakes.filePicker.requests.size()),
                "saves=" + std::to_string(fakes.settings.saves),
                "collections=" + std::to_string(view->collections),
                sent};
    }

    std::vector<std::string> before;
};

TEST(Commands, EachIsRecognisedExactlyAsWrittenOrIgnored)
{
    struct Case {
        std::u16string message;
        std::string changes;
    };
    // Commands without an argument must match exactly, while those with one ignore case in the
    // name and in values such as Dusk. Activating tab 3 changes nothing because it is active
    // already. Closing tab 1 in the background sends only the tab list, but closing the active tab
    // 3 activates tab 2 and sends its document too. Twelve digits with leading zeros still name
    // tab 2.
    const Case cases[] = {
        {u"ready", "sent=host,tabs,document,"},
        {u"Ready", ""},
        {u"ready ", ""},
        {u"", ""},
        {u"open-file", "pickers=1"},
        {u"OPEN-FILE", ""},
        {u"reload", "sent=document,"},
        {u"reload|", ""},
        {u"OPEN-LINK|x.md", "tabs=1:a.md,2:b.md,3:x.md, sent=tabs,document,"},
        {u"open-link-tab|x.md", "active=4 tabs=1:a.md,2:b.md,3:c.md,4:x.md, sent=tabs,document,"},
        {u"open-link", ""},
        {u"Tab-Activate|1", "active=1 sent=tabs,document,"},
        {u"tab-activate|3", ""},
        {u"tab-activate|", ""},
        {u"tab-activate|0", ""},
        {u"tab-activate|-7", ""},
        {u"tab-activate|-", ""},
        {u"tab-activate|7a", ""},
        {u"tab-activate|+2", ""},
        {u"tab-activate|000000000002", "active=2 sent=tabs,document,"},
        {u"tab-activate|1234567890123", ""},
        {u"TAB-CLOSE|1", "tabs=2:b.md,3:c.md, sent=tabs,"},
        {u"tab-close|3", "active=2 tabs=1:a.md,2:b.md, sent=tabs,document,"},
        {u"tab-close|9", ""},
        {u"copy-source|", ""},
        {u"COPY-SOURCE|5|3|-1|0", "sent=copied,"},
        {u"zoom|IN", "zoom=110 saves=1 sent=zoom,"},
        {u"Zoom|Reset", "saves=1 sent=zoom,"},
        {u"zoom|bigger", ""},
        {u"zoom|", ""},
        {u"theme|Dusk", "theme=dusk saves=1"},
        {u"width|WIDE", "width=wide saves=1"},
        {u"language|ja", "language=ja saves=1"},
        {u"settings|dark", ""},
        {u"collect-garbage", "collections=1"},
        {u"collect-garbage|", ""},
    };
    for (const Case& c : cases) {
        // A new application for each case keeps the ids fixed: the open tabs are 1 to 3, and x.md
        // in a new tab becomes 4.
        CommandHarness h;
        h.app.OnWebMessage(c.message);
        EXPECT_EQ(h.Changes(), c.changes) << WideToUtf8(c.message);
    }
}

TEST(Commands, UnknownSettingNamesStoreTheFirstValueWithoutAReply)
{
    CommandHarness h;
    // All three settings start away from their first value, since otherwise a fallback to it could
    // not be told from an ignored message.
    h.app.theme = Theme::Dark;
    h.app.textWidth = TextWidth::Full;
    h.app.language = LanguageSetting::Ja;
    for (const char16_t* message : {u"THEME|sepia", u"width|", u"language|fr"}) h.app.OnWebMessage(message);
    EXPECT_EQ(h.app.theme, Theme::System);
    EXPECT_EQ(h.app.textWidth, TextWidth::Narrow);
    EXPECT_EQ(h.app.language, LanguageSetting::System);
    EXPECT_EQ(h.fakes.settings.saves, 3);
    EXPECT_TRUE(h.TakePosted().empty());
}

TEST(Commands, TabIdsReachTheirFullRange)
{
    CommandHarness h;
    // x.md receives the largest 32-bit value as its id and becomes the fourth tab.
    h.app.nextTabId = 4'294'967'295;
    h.app.OpenPaths({u"C:\\Docs\\x.md"});
    h.app.OnWebMessage(u"tab-activate|1");
    // One past the 32-bit range must match no tab, so tab 1, activated just before, stays active.
    // The next message closes x.md by its full id and leaves three tabs.
    h.app.OnWebMessage(u"tab-activate|4294967296");
    EXPECT_EQ(h.app.activeTabId, 1u);
    h.app.OnWebMessage(u"tab-close|4294967295");
    EXPECT_EQ(h.app.tabs.size(), 3u);
}

TEST(Commands, ZoomStepsThroughTheLevelsAndAlwaysReports)
{
    struct Case {
        double from;
        std::u16string message;
        double to;
    };
    // A factor between two levels moves to its neighbour: 1.2 goes in to 1.25 and out to 1.1. At
    // the ends, 3.0 and 0.5, the factor stays as it is, yet the reply and the save still follow.
    const Case cases[] = {
        {1.0, u"zoom|IN", 1.1},  {3.0, u"zoom|in", 3.0},    {0.67, u"zoom|out", 0.5},
        {0.5, u"zoom|out", 0.5}, {2.5, u"zoom|reset", 1.0}, {1.0005, u"zoom|in", 1.1},
        {1.2, u"zoom|in", 1.25}, {1.2, u"zoom|out", 1.1},   {1.0, u"zoom|out", 0.9},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        h.app.zoomFactor = c.from;
        h.app.OnWebMessage(c.message);
        // The doubles are compared exactly, so the stored factor has to be the level itself and
        // not a value close to it.
        EXPECT_EQ(h.app.zoomFactor, c.to) << c.from << " " << WideToUtf8(c.message);
        EXPECT_EQ(h.TakePosted(),
                  std::vector<std::string>{R"({"type":"zoom","percent":)" + std::to_string(ZoomPercent(c.to)) + "}"});
        EXPECT_EQ(h.fakes.settings.saves, 1);
    }
}

TEST(Commands, ReloadWithoutAnActiveTabDoesNothingAndAVanishedFileShowsItsError)
{
    CommandHarness h;
    // The file goes only after its tab was opened, so tab 3 is still there to be reloaded.
    h.fakes.files.Remove(u"C:\\Docs\\c.md");
    h.app.OnWebMessage(u"reload");
    const std::vector<std::string> posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].starts_with(R"({"type":"error","tabId":3,)")) << posted[0];

    testing::AppHarness empty;
    empty.app.OnWebMessage(u"reload");
    EXPECT_TRUE(empty.TakePosted().empty());
}

}  // namespace
}  // namespace quillory

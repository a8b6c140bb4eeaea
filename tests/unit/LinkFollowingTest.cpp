/*
 * Follows links from an open document and checks where each one leads: to the system, to a tab, to
 * a notice or nowhere. LinkHarness sets up two open tabs and the files around them, and Outcome
 * condenses the state after a link into one line of text. Web and mail targets go to the system
 * unchanged; other targets are resolved as local Markdown paths against the active document's
 * folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

// doc.md (tab 1, active) and open.md (tab 2) in C:\Docs, with files around them to link to.
struct LinkHarness : testing::AppHarness {
    LinkHarness()
    {
        for (const char16_t* path : {u"C:\\Docs\\doc.md", u"C:\\Docs\\open.md", u"C:\\Docs\\x.md",
                                     u"C:\\Docs\\sub\\y.md", u"C:\\up.md", u"C:\\Docs\\a b.md"}) {
            fakes.files.AddFile(path, "# T\n");
        }
        fakes.files.AddFile(u"C:\\Docs\\pic.png", "png");
        // A folder with a Markdown name: it exists, yet a link to it is reported as not found.
        fakes.files.AddFolder(u"C:\\Docs\\folder.md");
        app.OpenPaths({u"C:\\Docs\\doc.md", u"C:\\Docs\\open.md"});
        // Opening several paths leaves the last one active, so doc.md has to be chosen again
        // before links are followed from it.
        app.ActivateTab(1);
        // Drops the messages posted during set-up, so that Outcome reports only what the link
        // caused.
        TakePosted();
    }

    // The tabs, the active one marked, what went to the system and the notices sent.
    std::string Outcome()
    {
        std::string outcome;
        for (const DocumentTab& tab : app.tabs) {
            outcome +=
                (tab.id == app.activeTabId ? "*" : "") + std::to_string(tab.id) + ":" + WideToUtf8(tab.path) + " ";
        }
        for (const std::u16string& target : fakes.links.opened) outcome += "system:" + WideToUtf8(target) + " ";
        // Taking the messages empties the list, so a second call reports only newer notices, while
        // targets passed to the system stay listed. Messages of other types are left out.
        for (const std::string& message : TakePosted()) {
            if (message.starts_with(R"({"type":"status")")) outcome += message;
        }
        return outcome;
    }
};

// What Outcome gives when a link changed nothing; Notice builds on it because a refused link
// leaves the tabs as they were.
constexpr const char* kTabsBefore = "*1:C:\\Docs\\doc.md 2:C:\\Docs\\open.md ";

std::string Notice(std::string_view tone, std::string_view text)
{
    return std::string(kTabsBefore) + R"({"type":"status","tone":")" + std::string(tone) + R"(","message":")" +
           std::string(text) + R"("})";
}

TEST(OpenLink, DecidesWhatEachTargetMayDo)
{
    const std::string markdownOnly =
        Notice("info", "Quillory opens local Markdown links only. Images still display inside the document.");
    const std::string absolute = Notice("warning", "Absolute local links are blocked for safety.");
    const std::string notUtf8 = Notice("warning", "That local link is not a valid UTF-8 path.");
    const std::string missing = Notice("warning", "That linked Markdown file could not be found.");
    struct Case {
        std::u16string target;
        bool inActiveTab;
        std::string outcome;
    };
    const Case cases[] = {
        {u"HTTPS://example.com/a?b#c", true, std::string(kTabsBefore) + "system:HTTPS://example.com/a?b#c "},
        {u"http://example.com", false, std::string(kTabsBefore) + "system:http://example.com "},
        {u"MailTo:someone@example.com", true, std::string(kTabsBefore) + "system:MailTo:someone@example.com "},
        {u"https:/example.com", true, markdownOnly},
        {u"www.example.com", true, markdownOnly},
        {u"www.example.md", true, missing},
        {u"#top", true, kTabsBefore},
        {u"", true, kTabsBefore},
        {u"x.md#part", true, "*1:C:\\Docs\\x.md 2:C:\\Docs\\open.md "},
        {u"x.md?v=1", false, "1:C:\\Docs\\doc.md 2:C:\\Docs\\open.md *3:C:\\Docs\\x.md "},
        {u"sub/y.md", true, "*1:C:\\Docs\\sub\\y.md 2:C:\\Docs\\open.md "},
        {u"a%20b.md", true, "*1:C:\\Docs\\a b.md 2:C:\\Docs\\open.md "},
        {u"../up.md", true, "*1:C:\\up.md 2:C:\\Docs\\open.md "},
        {u"%2E%2E%2Fup.md", true, "*1:C:\\up.md 2:C:\\Docs\\open.md "},
        {u"/x.md", true, absolute},
        {u"%5Cx.md", true, absolute},
        {u"%2F%2Fserver%2Fshare%2Fx.md", true, absolute},
        {u"C%3A%5Cx.md", true, absolute},
        {u"C:x.md", true, absolute},
        {u"%ZZ.md", true, notUtf8},
        {u"%FF.md", true, notUtf8},
        {u"?only-a-query", true, notUtf8},
        {u"pic.png", true, markdownOnly},
        {u"pic.PNG#x", false, markdownOnly},
        {u"missing.md", true, missing},
        {u"folder.md", true, missing},
        {u"OPEN.MD", true, "1:C:\\Docs\\doc.md *2:C:\\Docs\\open.md "},
        {u"./sub/../open.md", false, "1:C:\\Docs\\doc.md *2:C:\\Docs\\open.md "},
        {u"doc.md#self", false, kTabsBefore},
    };
    for (const Case& c : cases) {
        // Links change the tabs, so each case starts afresh. With inActiveTab the active tab is
        // reused, otherwise tab 3 is added. A document open in another tab is activated instead,
        // as OPEN.MD and ./sub/../open.md show.
        LinkHarness h;
        h.app.OpenLink(c.target, c.inActiveTab);
        EXPECT_EQ(h.Outcome(), c.outcome) << WideToUtf8(c.target);
    }
}

TEST(OpenLink, TargetsUpTo8192UnitsAreFollowed)
{
    LinkHarness h;
    // "x.md#" takes 5 units, so the whole target is exactly 8192 long.
    const std::u16string longest = u"x.md#" + std::u16string(8192 - 5, u'a');
    // One unit too many is dropped without a notice and leaves the tabs alone, so the same harness
    // can serve the next step.
    h.app.OpenLink(longest + u"a", true);
    EXPECT_EQ(h.Outcome(), kTabsBefore);
    h.app.OpenLink(longest, true);
    EXPECT_EQ(h.Outcome(), "*1:C:\\Docs\\x.md 2:C:\\Docs\\open.md ");
}

TEST(OpenLink, AFailedHandOverToTheSystemIsReportedInItsTerms)
{
    const struct {
        const SystemWording& wording;
        std::string sentence;
    } cases[] = {
        {WindowsWording(), "Windows could not open that link."},
        {LinuxWording(), "Quillory could not open that link: xdg-open could not be started."},
    };
    for (const auto& c : cases) {
        LinkHarness h;
        h.fakes.wording = c.wording;
        // The fake records the target even when it fails, so the expected text holds both the
        // attempt and the notice.
        h.fakes.links.fail = true;
        h.app.OpenLink(u"https://example.com", false);
        EXPECT_EQ(h.Outcome(), std::string(kTabsBefore) + "system:https://example.com " +
                                   R"({"type":"status","tone":"error","message":")" + c.sentence + "\"}");
    }
}

TEST(OpenLink, LocalLinksNeedAnActiveTab)
{
    LinkHarness h;
    // Without an active tab there is no folder to resolve x.md against; neither form opens a tab
    // or sends a notice.
    h.app.activeTabId = 0;
    h.app.OpenLink(u"x.md", true);
    h.app.OpenLink(u"x.md", false);
    EXPECT_EQ(h.Outcome(), "1:C:\\Docs\\doc.md 2:C:\\Docs\\open.md ");
}

TEST(OpenLink, InTheActiveTabTheTabKeepsItsIdAndStartsAfresh)
{
    LinkHarness h;
    // The link refills this tab in place and does not remove and add one, so the reference still
    // reaches the same element afterwards.
    DocumentTab& tab = h.app.tabs[0];
    const std::uint32_t oldFolder = tab.folderId;
    h.app.OpenLink(u"sub/y.md", true);
    EXPECT_EQ(tab.id, 1u);
    EXPECT_EQ(tab.name, u"y.md");
    EXPECT_EQ(tab.folder, u"C:\\Docs\\sub");
    EXPECT_TRUE(tab.documentShown);
    EXPECT_NE(tab.folderId, oldFolder);
    EXPECT_EQ(h.window.title, u"y.md \u2014 Quillory");
}

// A link to the shown document reloads it, so a document can be re-read from its own links.
TEST(OpenLink, ALinkToItselfShowsTheDocumentAgain)
{
    LinkHarness h;
    h.app.OpenLink(u"DOC.md", true);
    // The tab list is posted before the document, so the page has the tab's entry when its content
    // arrives.
    const std::vector<std::string> posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[0].starts_with(R"({"type":"tabs","active":1,)"));
    EXPECT_TRUE(posted[1].starts_with(R"({"type":"document","tabId":1,)"));
}

TEST(OpenLink, PosixPathsKeepTheirCase)
{
    testing::AppHarness h(PathSyntax::Posix);
    h.fakes.files.AddFile(u"/docs/doc.md", "d\n");
    h.fakes.files.AddFile(u"/docs/Other.md", "o\n");
    h.app.OpenPaths({u"/docs/doc.md"});
    // With case respected, no file matches other.md, so doc.md stays open and is the base for the
    // next link.
    h.app.OpenLink(u"other.md", true);
    // Decodes to ../docs/Other.md, which climbs from /docs to the root and comes back down.
    h.app.OpenLink(u"..%2Fdocs%2FOther.md", true);
    EXPECT_EQ(h.app.tabs.size(), 1u);
    EXPECT_EQ(h.app.tabs[0].path, u"/docs/Other.md");
}

}  // namespace
}  // namespace quillory

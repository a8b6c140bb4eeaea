/*
 * Checks how QuilloryApp opens, reuses, activates and closes document tabs. Each test puts files
 * in the fake file system, calls the app, then compares the tab ids, the window title and the
 * messages posted to the page. TakePosted hands over the messages gathered so far and empties the
 * queue, so a test calls it first to drop what its setup caused. Several tests also follow the
 * folder registrations, which tabs take when they are shown and give up when they close or fail to
 * load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/unit/PageMessageText.h"

namespace quillory {
namespace {

using testing::AppHarness;
using testing::DocumentMessage;
using Messages = std::vector<std::string>;

// Lists the ids in the order of the strip, so one comparison checks which tabs exist and how they
// are arranged.
std::vector<std::uint32_t> TabIds(const QuilloryApp& app)
{
    std::vector<std::uint32_t> ids;
    for (const DocumentTab& tab : app.tabs) ids.push_back(tab.id);
    return ids;
}

// Three documents, two of them in one folder, opened in one call.
class Tabs : public ::testing::Test {
protected:
    // Leaves tabs 1, 2 and 3 open with 3 active. Only tab 3 has been shown, and the messages of
    // this call stay queued until a test takes them.
    void SetUp() override
    {
        h.fakes.files.AddFile(u"C:\\Docs\\a.md", "A\n");
        h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n");
        h.fakes.files.AddFile(u"C:\\Notes\\notes.md", "N\n");
        h.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Notes\\notes.md"});
    }

    AppHarness h;
};

TEST_F(Tabs, OpeningSeveralPathsActivatesTheLast)
{
    EXPECT_EQ(TabIds(h.app), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(h.app.activeTabId, 3u);
    EXPECT_EQ(h.window.title, u"notes.md \u2014 Quillory");
    // One call gives one tab list for all three paths and one document for the last of them; the
    // first two are not sent to the page.
    EXPECT_EQ(h.TakePosted(),
              (Messages{R"({"type":"tabs","active":3,"tabs":[{"id":1,"name":"a.md","path":"C:\\Docs\\a.md"},)"
                        R"({"id":2,"name":"b.md","path":"C:\\Docs\\b.md"},)"
                        R"({"id":3,"name":"notes.md","path":"C:\\Notes\\notes.md"}]})",
                        DocumentMessage(3, "notes.md", R"(C:\\Notes\\notes.md)", 1, 2, R"(<p>N</p>\n)")}));
}

TEST_F(Tabs, EmptyPathsChangeNothing)
{
    h.TakePosted();
    h.window.calls.clear();
    // Both a list that holds only empty paths and an empty list must leave the active tab alone,
    // and neither may post a message or touch the window.
    h.app.OpenPaths({u"", u""});
    h.app.OpenPaths({});
    EXPECT_EQ(TabIds(h.app), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(h.app.activeTabId, 3u);
    EXPECT_TRUE(h.TakePosted().empty());
    EXPECT_TRUE(h.window.calls.empty());
}

TEST(TabDuplicates, AnOpenPathReusesItsTabWithTheFileSystemsCaseRule)
{
    struct Case {
        PathSyntax syntax;
        std::u16string open;
        std::u16string again;
        // How many tabs are open after both spellings have been opened.
        std::size_t tabs;
    };
    // The Windows rows ignore case and treat "/" and "." segments as spelling. The first Posix row
    // resolves "..", so it finds the same tab, but in the second the change of case names another
    // file and gets a second tab.
    const Case cases[] = {
        {PathSyntax::Windows, u"C:\\Docs\\Read.md", u"c:\\docs\\READ.MD", 1},
        {PathSyntax::Windows, u"C:\\Docs\\Read.md", u"C:/Docs/./Read.md", 1},
        {PathSyntax::Posix, u"/docs/Read.md", u"/docs/../docs/Read.md", 1},
        {PathSyntax::Posix, u"/docs/Read.md", u"/docs/READ.md", 2},
    };
    for (const Case& c : cases) {
        AppHarness h(c.syntax);
        h.fakes.files.AddFile(c.open, "x\n");
        // The same path twice in one call, with an empty one between, must still make one tab.
        h.app.OpenPaths({c.open, u"", c.open});
        h.app.OpenPaths({c.again});
        EXPECT_EQ(h.app.tabs.size(), c.tabs) << WideToUtf8(c.again);
        // In the last row the second path was never added to the file system, yet its tab is
        // opened and made active.
        EXPECT_EQ(h.app.activeTabId, h.app.tabs.back().id);
    }
}

TEST(TabDuplicates, ReopeningAnOpenTabActivatesAndReloadsIt)
{
    AppHarness h;
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "A\n");
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n");
    h.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md"});
    h.TakePosted();
    // The file changes on disk while its tab is open, so the message expected below carries the
    // new text and a size of 3 bytes in place of 2.
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "A2\n", 2);
    // Differs from the open path only in case. The tab is reused and keeps the path it was first
    // opened with, as the messages show.
    h.app.OpenPaths({u"c:\\docs\\A.md"});
    EXPECT_EQ(h.app.activeTabId, 1u);
    EXPECT_EQ(h.TakePosted(),
              (Messages{R"({"type":"tabs","active":1,"tabs":[{"id":1,"name":"a.md","path":"C:\\Docs\\a.md"},)"
                        R"({"id":2,"name":"b.md","path":"C:\\Docs\\b.md"}]})",
                        DocumentMessage(1, "a.md", R"(C:\\Docs\\a.md)", 1, 3, R"(<p>A2</p>\n)")}));
}

TEST(TabsBeforeReady, OnlyTheTitleChangesUntilThePageIsReady)
{
    AppHarness h;
    // The harness starts with a ready page; this puts the app back to the time before the page has
    // answered.
    h.app.pageReady = false;
    h.fakes.files.AddFile(u"C:\\a.md", "A\n");
    h.app.OpenPaths({u"C:\\a.md"});
    h.app.ActivateTab(1);
    EXPECT_TRUE(h.TakePosted().empty());
    EXPECT_EQ(h.window.title, u"a.md \u2014 Quillory");
    // The file is read ahead, once, while the browser starts; nothing is sent before "ready".
    EXPECT_EQ(h.fakes.files.readCalls, 1);

    // What the page is sent once it says it is ready.
    h.app.pageReady = true;
    // The tab list goes first and the document second, the order in which the page receives them
    // when a path is opened.
    h.app.SendTabs();
    h.app.ShowActiveTab();
    EXPECT_EQ(h.TakePosted(),
              (Messages{R"({"type":"tabs","active":1,"tabs":[{"id":1,"name":"a.md","path":"C:\\a.md"}]})",
                        DocumentMessage(1, "a.md", R"(C:\\a.md)", 1, 2, R"(<p>A</p>\n)")}));
}

TEST_F(Tabs, ActivatingAnUnknownIdDoesNothing)
{
    h.TakePosted();
    // 0 is what activeTabId holds when no tab is active, so it must not be taken for the id of a
    // tab.
    h.app.ActivateTab(0);
    h.app.ActivateTab(42);
    h.app.CloseTab(42);
    EXPECT_EQ(h.app.activeTabId, 3u);
    EXPECT_TRUE(h.TakePosted().empty());
}

TEST(TabClosing, ClosingTheActiveTabActivatesTheOneThatFollowedIt)
{
    struct Case {
        std::uint32_t active;
        std::uint32_t successor;
    };
    // Closing tab 1 or 2 activates its right-hand neighbour. Tab 3 has none, so the choice falls
    // on the tab before it.
    const Case cases[] = {{1, 2}, {2, 3}, {3, 2}};
    for (const Case& c : cases) {
        AppHarness fresh;
        // Only a.md exists. The choice of the next tab must not depend on whether its file can be
        // read.
        fresh.fakes.files.AddFile(u"C:\\Docs\\a.md", "A\n");
        fresh.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"});
        fresh.app.ActivateTab(c.active);
        fresh.app.CloseTab(c.active);
        EXPECT_EQ(fresh.app.activeTabId, c.successor) << "closing " << c.active;
    }
}

TEST_F(Tabs, ClosingTheOnlyTabLeavesNothingActive)
{
    // Tabs 1 and 2 are inactive here, so closing them leaves 3 active and alone.
    h.app.CloseTab(1);
    h.app.CloseTab(2);
    h.TakePosted();
    h.app.CloseTab(3);
    EXPECT_EQ(h.app.activeTabId, 0u);
    EXPECT_EQ(h.window.title, u"Quillory");
    // With no document left to show, the page gets an empty strip and then a message for the empty
    // view, which carries the theme.
    EXPECT_EQ(h.TakePosted(),
              (Messages{R"({"type":"tabs","active":0,"tabs":[]})", R"({"type":"empty","theme":"system"})"}));
}

TEST_F(Tabs, ClosingAnInactiveTabOnlyUpdatesTheStrip)
{
    h.TakePosted();
    // Taken before the close, so an unwanted reload of the active document would show as a higher
    // count.
    const int reads = h.fakes.files.readCalls;
    h.app.CloseTab(1);
    EXPECT_EQ(h.app.activeTabId, 3u);
    EXPECT_EQ(h.fakes.files.readCalls, reads);
    EXPECT_EQ(h.TakePosted(),
              Messages{R"({"type":"tabs","active":3,"tabs":[{"id":2,"name":"b.md","path":"C:\\Docs\\b.md"},)"
                       R"({"id":3,"name":"notes.md","path":"C:\\Notes\\notes.md"}]})"});
}

TEST_F(Tabs, IdsAreNeverReused)
{
    h.app.CloseTab(3);
    h.app.CloseTab(2);
    h.app.OpenPaths({u"C:\\Docs\\b.md"});
    // The reopened b.md gets 4 although 2 and 3 are free again, and it goes to the end of the
    // strip. An id held from before the close therefore can't hit another tab.
    EXPECT_EQ(TabIds(h.app), (std::vector<std::uint32_t>{1, 4}));
}

// Registrations are made as tabs are shown: a tab that was opened but never shown holds none.
TEST_F(Tabs, TabsInOneFolderShareOneRegistrationUntilTheLastLeaves)
{
    // SetUp showed tab 3 first, so the Notes folder holds registration 1. Showing tab 1 registers
    // Docs as 2, and tab 2 joins it instead of making a third.
    h.app.ActivateTab(1);
    h.app.ActivateTab(2);
    ASSERT_EQ(h.app.documentFolders.size(), 2u);
    EXPECT_EQ(h.app.tabs[0].folderId, 2u);
    EXPECT_EQ(h.app.tabs[1].folderId, 2u);
    EXPECT_EQ(h.app.tabs[2].folderId, 1u);
    EXPECT_EQ(h.app.FindDocumentFolder(2)->useCount, 2);
    EXPECT_EQ(h.app.FindDocumentFolder(2)->folder, u"C:\\Docs");

    // Tab 2 still uses the folder, so the registration stays and only its count drops from 2 to 1.
    h.app.CloseTab(1);
    ASSERT_NE(h.app.FindDocumentFolder(2), nullptr);
    EXPECT_EQ(h.app.FindDocumentFolder(2)->useCount, 1);

    // The last user leaves and the registration goes with it, while the one for Notes stays.
    h.app.CloseTab(2);
    EXPECT_EQ(h.app.FindDocumentFolder(2), nullptr);
    EXPECT_EQ(h.app.documentFolders.size(), 1u);

    // The folder registered again is reached under a new host name.
    h.TakePosted();
    h.app.OpenPaths({u"C:\\Docs\\a.md"});
    // Ids 1 and 2 have been given out, so Docs comes back as 3. The tab itself is new too and gets
    // id 4.
    EXPECT_EQ(h.TakePosted().back(), DocumentMessage(4, "a.md", R"(C:\\Docs\\a.md)", 3, 2, R"(<p>A</p>\n)"));
}

TEST_F(Tabs, AFailedLoadGivesUpTheRegistration)
{
    h.fakes.files.Remove(u"C:\\Notes\\notes.md");
    // Activating the tab that is already active loads it again, and this time the file is gone.
    // The folder id returns to 0, which means no registration.
    h.app.ActivateTab(3);
    EXPECT_EQ(h.app.tabs[2].folderId, 0u);
    EXPECT_TRUE(h.app.documentFolders.empty());
}

TEST(TabLoading, APathThatIsNotMarkdownShowsWhyAndIsNotReloaded)
{
    AppHarness h;
    h.fakes.files.AddFile(u"C:\\Docs\\readme.txt", "text\n");
    h.app.OpenPaths({u"C:\\Docs\\readme.txt"});
    EXPECT_EQ(h.window.title, u"readme.txt \u2014 Quillory");
    // The extension decides before the file is touched, so nothing is read.
    EXPECT_EQ(h.fakes.files.readCalls, 0);
    // Asking for a reload adds a warning after the error already posted and does not post the
    // error a second time.
    h.app.LoadTab(h.app.tabs[0], true);
    EXPECT_EQ(
        h.TakePosted(),
        (Messages{R"({"type":"tabs","active":1,"tabs":[{"id":1,"name":"readme.txt","path":"C:\\Docs\\readme.txt"}]})",
                  testing::ErrorMessage(1, "readme.txt", R"(C:\\Docs\\readme.txt)",
                                        "Quillory opens .md, .markdown, .mdown, and .mkd files."),
                  testing::WarningMessage("Quillory only reloads Markdown files.")}));
    EXPECT_TRUE(h.app.documentFolders.empty());
}

}  // namespace
}  // namespace quillory

/*
 * Sends the page's "open-file" command to the app and checks what the file picker is asked for and
 * what its answer does to tabs and messages. A test usually sets the fake picker's answer first,
 * and the app then handles it within the same command. With no answer set, the picker stays open
 * until Complete delivers one. Each harness starts with a fresh app, so tab ids count from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::FakeFilePicker;
using Messages = std::vector<std::string>;

// The three files exist before a test starts, so choosing them opens real tabs instead of failing
// on a missing path.
struct DialogHarness : testing::AppHarness {
    DialogHarness()
    {
        for (const char16_t* path : {u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"}) {
            fakes.files.AddFile(path, "x\n");
        }
    }
};

TEST(ShowOpenDialog, ChosenFilesOpenInOrderAndTheLastIsActive)
{
    DialogHarness h;
    h.app.OpenPaths({u"C:\\Docs\\b.md"});
    // b.md already holds tab 1, so choosing a, b and c adds just two tabs: a.md gets id 2 and c.md
    // id 3. The order becomes b, a, c.
    h.fakes.filePicker.answer =
        FilePickerResult{FilePickerOutcome::Chosen, {u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"}};
    h.app.OnWebMessage(u"open-file");
    ASSERT_EQ(h.app.tabs.size(), 3u);
    EXPECT_EQ(h.app.tabs[0].name, u"b.md");
    EXPECT_EQ(h.app.tabs[1].name, u"a.md");
    EXPECT_EQ(h.app.tabs[2].name, u"c.md");
    // This is a tab id, not an index; the third tab sits at index 2.
    EXPECT_EQ(h.app.activeTabId, 3u);
    EXPECT_FALSE(h.app.filePickerOpen);

    // The path differs from the open b.md in case alone. It must match that tab and activate id 1
    // rather than add a fourth.
    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Chosen, {u"C:\\Docs\\B.MD"}};
    h.app.OnWebMessage(u"open-file");
    EXPECT_EQ(h.app.tabs.size(), 3u);
    EXPECT_EQ(h.app.activeTabId, 1u);
}

TEST(ShowOpenDialog, OpensInTheFolderOfTheDocumentBeingRead)
{
    DialogHarness h;
    // Closed ends each request without opening anything, so the picker can be asked twice: once
    // with no document open, once with b.md active.
    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Closed, {}};
    h.app.OnWebMessage(u"open-file");
    h.app.OpenPaths({u"C:\\Docs\\b.md"});
    h.app.OnWebMessage(u"open-file");
    ASSERT_EQ(h.fakes.filePicker.requests.size(), 2u);
    EXPECT_EQ(h.fakes.filePicker.requests[0].initialFolder, u"");
    EXPECT_EQ(h.fakes.filePicker.requests[1].initialFolder, u"C:\\Docs");
}

TEST(ShowOpenDialog, CancelIsSilentAndAMissingPickerIsReported)
{
    DialogHarness h;
    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Closed, {}};
    h.app.OnWebMessage(u"open-file");
    // A choice with an empty list counts as a cancel too: no tab, no message.
    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Chosen, {}};
    h.app.OnWebMessage(u"open-file");
    EXPECT_TRUE(h.TakePosted().empty());
    EXPECT_TRUE(h.app.tabs.empty());

    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Unavailable, {}};
    h.app.OnWebMessage(u"open-file");
    EXPECT_EQ(h.TakePosted(),
              Messages{R"({"type":"status","tone":"error","message":"Windows could not open the file picker."})"});
    // The fourth request after Closed, an empty choice and Unavailable. It shows that a failed
    // picker does not leave the app believing one is still open.
    h.app.OnWebMessage(u"open-file");
    EXPECT_EQ(h.fakes.filePicker.requests.size(), 4u);

    // Drops the message from the fourth request, so the next check sees just the one written with
    // the Linux wording.
    h.TakePosted();
    h.fakes.wording = LinuxWording();
    h.app.OnWebMessage(u"open-file");
    EXPECT_EQ(h.TakePosted(),
              Messages{R"({"type":"status","tone":"error","message":)"
                       R"("Quillory could not open the file picker. Install zenity or kdialog, then try again."})"});
}

TEST(ShowOpenDialog, SpeaksTheInterfaceLanguage)
{
    struct Case {
        LanguageSetting language;
        std::u16string title;
    };
    const Case cases[] = {
        {LanguageSetting::En, u"Open Markdown files"},
        {LanguageSetting::ZhCn, u"打开 Markdown 文件"},
        {LanguageSetting::Ja, u"Markdown ファイルを開く"},
    };
    for (const Case& c : cases) {
        // No answer is set, so the picker stays open and a second "open-file" on the same harness
        // would be ignored. Each language therefore needs its own.
        DialogHarness h;
        h.app.language = c.language;
        h.app.OnWebMessage(u"open-file");
        ASSERT_EQ(h.fakes.filePicker.requests.size(), 1u);
        const FilePickerRequest& request = h.fakes.filePicker.requests[0];
        EXPECT_EQ(request.title, c.title);
        EXPECT_EQ(request.owner, &h.window);
        // Stops the test here if a filter is missing, before the indexing below goes past the end.
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].patterns, u"*.md;*.markdown;*.mdown;*.mkd");
        EXPECT_EQ(request.filters[1].patterns, u"*.*");
        EXPECT_EQ(request.defaultExtension, u"md");
    }
    DialogHarness english;
    english.app.language = LanguageSetting::En;
    english.app.OnWebMessage(u"open-file");
    EXPECT_EQ(english.fakes.filePicker.requests[0].filters[0].name, u"Markdown files");
    EXPECT_EQ(english.fakes.filePicker.requests[0].filters[1].name, u"All files");
}

// The window keeps answering the page while the picker is open; only a second picker is refused.
TEST(ShowOpenDialog, WhileOpenOtherCommandsWorkAndASecondPickerIsIgnored)
{
    DialogHarness h;
    h.app.OpenPaths({u"C:\\Docs\\a.md"});
    // With no answer set, this request stays pending while the commands below run.
    h.app.OnWebMessage(u"open-file");
    EXPECT_TRUE(h.fakes.filePicker.IsOpen());
    h.app.OnWebMessage(u"open-file");
    h.app.OnWebMessage(u"zoom|in");
    // The relative link resolves against the folder of a.md, giving the second tab while the
    // picker is still open.
    h.app.OnWebMessage(u"open-link-tab|b.md");
    EXPECT_EQ(h.fakes.filePicker.requests.size(), 1u);
    EXPECT_EQ(h.app.tabs.size(), 2u);
    EXPECT_EQ(h.app.zoomFactor, 1.1);

    // The late answer is applied to the tabs as they are now, so c.md becomes tab 3. The next
    // "open-file" is accepted again, making two requests in all.
    h.fakes.filePicker.Complete({FilePickerOutcome::Chosen, {u"C:\\Docs\\c.md"}});
    EXPECT_EQ(h.app.tabs.size(), 3u);
    EXPECT_EQ(h.app.activeTabId, 3u);
    h.app.OnWebMessage(u"open-file");
    EXPECT_EQ(h.fakes.filePicker.requests.size(), 2u);
}

TEST(ShowOpenDialog, ANonMarkdownChoiceShowsTheErrorView)
{
    DialogHarness h;
    // The file exists, so the error can come from its extension alone and not from a failed
    // lookup.
    h.fakes.files.AddFile(u"C:\\Docs\\notes.txt", "t\n");
    h.fakes.filePicker.answer = FilePickerResult{FilePickerOutcome::Chosen, {u"C:\\Docs\\notes.txt"}};
    h.app.OnWebMessage(u"open-file");
    const Messages posted = h.TakePosted();
    // Two messages are expected and the second holds the error; the count is asserted first
    // because posted[1] is read next.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[1].find(R"("message":"Quillory opens .md, .markdown, .mdown, and .mkd files.")"),
              std::string::npos);
}

}  // namespace
}  // namespace quillory

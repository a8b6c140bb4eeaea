/*
 * Drives the refresh of an open document by hand: a test changes the fake file, moves the fake
 * clock, calls PollActiveTab and compares the messages posted to the page. A change is first
 * noticed by one poll and read by a later one, once the file has kept the same state for 350 ms,
 * so most tests expect a silent poll and then a document or a warning. TakePosted empties the
 * queue, so each comparison covers just the messages since the previous call. The last two tests
 * start from an error view and build their own harness.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakePlatform.h"
#include "tests/unit/PageMessageText.h"

namespace quillory {
namespace {

using testing::AppHarness;
using testing::DocumentMessage;
using testing::WarningMessage;
using Messages = std::vector<std::string>;

constexpr std::u16string_view kPath = u"C:\\Docs\\live.md";
// The raw string keeps both backslashes, because messages are compared as JSON text, where a
// backslash is escaped. The \n in the expected HTML is two characters for the same reason.
constexpr std::string_view kJsonPath = R"(C:\\Docs\\live.md)";
constexpr std::string_view kMissing = "The file was moved or deleted. The last complete view is still shown.";
constexpr std::string_view kStillChanging =
    "The file is still changing or cannot be read. Keeping the last complete view and trying again.";

std::string Shown(std::uint64_t bytes, std::string_view html)
{
    return DocumentMessage(1, "live.md", kJsonPath, 1, bytes, html);
}

// The active tab shows live.md; the timer polls every 500 ms on the fake clock.
class Refresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.fakes.files.AddFile(kPath, "# One\n", 100);
        h.app.OpenPaths({std::u16string(kPath)});
        // Discards the messages of the first load, so the first Poll of a test returns its own
        // messages alone.
        h.TakePosted();
    }

    Messages Poll(std::uint64_t afterMilliseconds = 500)
    {
        // The clock has to move before the poll, since the settling time is measured on it.
        h.fakes.clock.now += afterMilliseconds;
        h.app.PollActiveTab();
        return h.TakePosted();
    }

    void Write(std::string contents, std::uint64_t writeTime)
    {
        h.fakes.files.AddFile(kPath, std::move(contents), writeTime);
    }

    AppHarness h;
};

TEST_F(Refresh, AnUnchangedFileIsNotRead)
{
    const int reads = h.fakes.files.readCalls;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(h.fakes.files.readCalls, reads);
}

TEST_F(Refresh, ASavedFileIsShownOnThePollAfterTheChangeWasSeen)
{
    // The byte count in the expected message is that of the source, not of the HTML: "# Two!\n"
    // has 7.
    Write("# Two!\n", 200);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{Shown(7, R"(<h1>Two!</h1>\n)")});
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());
}

TEST_F(Refresh, AChangeMustStaySettledFor350Milliseconds)
{
    Write("# Two\n", 200);
    EXPECT_TRUE(Poll().empty());
    // The wait counts from the poll that noticed the change, not from the write. At 349 ms it is
    // still too early; 1 ms more makes 350, which is enough.
    EXPECT_TRUE(Poll(349).empty());
    EXPECT_EQ(Poll(1), Messages{Shown(6, R"(<h1>Two</h1>\n)")});
}

TEST_F(Refresh, AFileWrittenInPiecesIsReadOnceItSettles)
{
    std::string contents = "# One\n";
    for (std::uint64_t piece = 1; piece <= 6; ++piece) {
        contents += "more\n";
        // Each piece has a new write time, 101 to 106, so every poll finds another state and the
        // wait starts over. The first poll without a new piece reads all 36 bytes.
        Write(contents, 100 + piece);
        EXPECT_TRUE(Poll().empty()) << "piece " << piece;
    }
    EXPECT_EQ(Poll(), Messages{Shown(contents.size(), R"(<h1>One</h1>\n<p>more\nmore\nmore\nmore\nmore\nmore</p>\n)")});
}

TEST_F(Refresh, AChangeUndoneBeforeItSettledIsNotRead)
{
    Write("# Two\n", 200);
    EXPECT_TRUE(Poll().empty());
    // Size and write time are back to those of the view shown, so the pending change is forgotten
    // instead of being read at the next poll.
    Write("# One\n", 100);
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());
}

TEST_F(Refresh, TouchingTheFileReloadsIt)
{
    // Same text and same size: the new write time alone causes the reload.
    Write("# One\n", 101);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{Shown(6, R"(<h1>One</h1>\n)")});
}

TEST_F(Refresh, ADeletedFileIsReportedOncePerAbsence)
{
    h.fakes.files.Remove(kPath);
    // Absence is reported at the first poll, with no settling time.
    EXPECT_EQ(Poll(), Messages{WarningMessage(kMissing)});
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());

    Write("# Back\n", 300);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{Shown(7, R"(<h1>Back</h1>\n)")});

    h.fakes.files.Remove(kPath);
    EXPECT_EQ(Poll(), Messages{WarningMessage(kMissing)});
}

// A gap shorter than a poll is not an absence: the notice is re-armed only by a poll that
// finds the file, even when it comes back unchanged.
TEST_F(Refresh, AFileRestoredUnchangedIsNotReloadedButReArmsTheNotice)
{
    h.fakes.files.Remove(kPath);
    EXPECT_EQ(Poll(), Messages{WarningMessage(kMissing)});
    // Write time 100 matches the view already shown. Two silent polls are checked because a reload
    // would have come with the second.
    Write("# One\n", 100);
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());
    h.fakes.files.Remove(kPath);
    EXPECT_EQ(Poll(), Messages{WarningMessage(kMissing)});
}

TEST_F(Refresh, AFileReplacedByAFolderCountsAsDeleted)
{
    h.fakes.files.Remove(kPath);
    h.fakes.files.AddFolder(kPath);
    EXPECT_EQ(Poll(), Messages{WarningMessage(kMissing)});
    EXPECT_TRUE(Poll().empty());
}

TEST_F(Refresh, AnUnreadableChangeKeepsTheViewAndIsRetried)
{
    // The byte FF cannot occur in UTF-8, so the read succeeds but the content is refused.
    Write("# Two \xFF\n", 200);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{WarningMessage(kStillChanging)});
    // A failed attempt starts the wait again, so the warning repeats on every second poll, not on
    // each one.
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{WarningMessage(kStillChanging)});
    EXPECT_TRUE(h.app.tabs[0].documentShown);

    Write("# Two\n", 300);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{Shown(6, R"(<h1>Two</h1>\n)")});
}

TEST_F(Refresh, AFileThatCannotBeOpenedKeepsTheView)
{
    Write("# Two\n", 200);
    h.fakes.files.FaultsFor(kPath).open = testing::FakeFileSystem::kSharingViolation;
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{WarningMessage(kStillChanging)});
    h.fakes.files.FaultsFor(kPath).open.reset();
    // The file is not written again: the change from time 200 is still pending and is retried once
    // the file opens.
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), Messages{Shown(6, R"(<h1>Two</h1>\n)")});
}

TEST_F(Refresh, OnlyTheActiveTabIsWatchedAndAnotherIsReadWhenShown)
{
    h.fakes.files.AddFile(u"C:\\Docs\\other.md", "other\n");
    h.app.OpenPaths({u"C:\\Docs\\other.md"});
    h.TakePosted();
    Write("# Two\n", 200);
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());

    h.app.ActivateTab(1);
    // Activation reads the file at once, without the settling time. Only the last message is
    // compared, as others may come before it.
    EXPECT_EQ(h.TakePosted().back(), Shown(6, R"(<h1>Two</h1>\n)"));
    EXPECT_TRUE(Poll().empty());
}

TEST(RefreshOfAnErrorView, AFileCreatedLaterIsShown)
{
    AppHarness h;
    h.app.OpenPaths({u"C:\\Docs\\later.md"});
    EXPECT_EQ(h.TakePosted().back(),
              testing::ErrorMessage(1, "later.md", R"(C:\\Docs\\later.md)", "Quillory could not find this file."));
    const auto poll = [&] {
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
        return h.TakePosted();
    };
    // The error view already says that the file is missing, so no further notice is sent.
    EXPECT_TRUE(poll().empty());

    h.fakes.files.AddFile(u"C:\\Docs\\later.md", "# Here\n", 50);
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(poll(), Messages{DocumentMessage(1, "later.md", R"(C:\\Docs\\later.md)", 1, 7, R"(<h1>Here</h1>\n)")});
}

TEST(RefreshOfAnErrorView, CorrectingAnInvalidFileShowsIt)
{
    AppHarness h(PathSyntax::Posix);
    h.fakes.files.AddFile(u"/home/ann/bad.md", "caf\xE9\n", 10);
    h.app.OpenPaths({u"/home/ann/bad.md"});
    EXPECT_EQ(h.TakePosted().back(),
              testing::ErrorMessage(1, "bad.md", "/home/ann/bad.md",
                                    "This file is not valid UTF-8. Convert it to UTF-8, then open it again."));
    const auto poll = [&] {
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
        return h.TakePosted();
    };
    EXPECT_TRUE(poll().empty());
    EXPECT_TRUE(poll().empty());

    h.fakes.files.AddFile(u"/home/ann/bad.md", "caf\xC3\xA9\n", 20);
    EXPECT_TRUE(poll().empty());
    // An ordinary literal is needed here for the byte escapes to work, so the JSON \n is written
    // with a doubled backslash. The é takes two bytes, which makes 6 in the source.
    EXPECT_EQ(poll(), Messages{DocumentMessage(1, "bad.md", "/home/ann/bad.md", 1, 6, "<p>caf\xC3\xA9</p>\\n")});
}

}  // namespace
}  // namespace quillory

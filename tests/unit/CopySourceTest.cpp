/*
 * Tests copying Markdown source to the clipboard in three layers: cutting a section out of the
 * bytes, giving the text the system's line ends, and the whole request from page message to
 * clipboard and reply. In the request tests the first message posted is the answer with the
 * request's id; a refusal is followed by a notice, with the reloaded document between them if the
 * file had changed. Faults are set on the fake files and clipboard before the request is sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "documents/ClipboardText.h"
#include "documents/SectionExtraction.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/unit/PageMessageText.h"

namespace quillory {
namespace {

using Messages = std::vector<std::string>;
using testing::WarningMessage;

// Headings 0 and 2 have rank one and heading 1 has rank two, so section 0 runs on over heading 1
// and ends before heading 2.
constexpr const char* kFiveLines = "# A\nx\n## B\ny\n# C\n";

TEST(ExtractSection, CutsFromTheHeadingsLineToTheNextOfTheSameOrHigherRank)
{
    struct Case {
        const char* name;
        std::string markdown;
        std::int64_t index;
        bool ok;
        std::string textOrError;
        std::uint64_t headingCount;
    };
    // Index -1 asks for the whole document, which loses its byte-order mark and trailing white
    // space and reports a heading count of 0. For a section the count covers all headings,
    // including empty ones and, for index 3 of three headings, even when the section is missing.
    // An empty heading matters only where the cut would begin or end at it; a deeper one inside
    // the section does no harm.
    const Case cases[] = {
        {"whole document", "\xEF\xBB\xBF# A\r\nx \t\r\n\n", -1, true, "# A\r\nx", 0},
        {"empty document", "", -1, true, "", 0},
        {"first of five lines", kFiveLines, 0, true, "# A\nx\n## B\ny", 3},
        {"second of five lines", kFiveLines, 1, true, "## B\ny", 3},
        {"last of five lines", kFiveLines, 2, true, "# C", 3},
        {"beyond the headings", kFiveLines, 3, false, "That section is no longer in the file.", 3},
        {"byte-order mark", "\xEF\xBB\xBF# A\nx\n# B\n", 1, true, "# B", 2},
        {"a second mark, which the page skips too", "\xEF\xBB\xBF\xEF\xBB\xBF# A\nx\n# B\n", 0, true, "# A\nx", 2},
        {"CR LF kept", "# A\r\nx\r\n# B\r\n", 0, true, "# A\r\nx", 2},
        {"heading in a quotation", "> # Q\n> q\n\n# N\n", 0, true, "> # Q\n> q", 2},
        {"heading in a list item", "- # L\n  l\n\n# N\n", 0, true, "- # L\n  l", 2},
        {"setext headings", "Title\n=====\nt\n\nSub\n---\ns\n", 1, true, "Sub\n---\ns", 2},
        {"setext heading of two lines", "One\ntwo\n===\nt\n", 0, true, "One\ntwo\n===\nt", 1},
        {"emphasis first", "# *A* b\nx\n", 0, true, "# *A* b\nx", 1},
        {"empty heading as start", "#\nx\n# B\n", 0, false, "That heading has no text to locate it by.", 2},
        {"empty heading as end", "# A\nx\n#\ny\n", 0, false, "The end of that section could not be located.", 2},
        {"deeper empty heading inside", "# A\n## \nx\n", 0, true, "# A\n## \nx", 2},
        {"code fence is no heading", "```\n# no\n```\n# A\n", 0, true, "# A", 1},
        {"not UTF-8", "# A\n\xC3\x28\n", 0, false, "This file is not valid UTF-8.", 0},
        {"not UTF-8 whole", "\xFF", -1, false, "This file is not valid UTF-8.", 0},
    };
    for (const Case& c : cases) {
        const SectionResult result = ExtractSection(DocumentBytes::FromText(c.markdown), c.index);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // One column holds either the expected text or the expected error, depending on which of
        // the two the result carries.
        EXPECT_EQ(result.ok ? result.text : result.error, c.textOrError) << c.name;
        EXPECT_EQ(result.headingCount, c.headingCount) << c.name;
    }
}

// A lone carriage return is no line end on either system and stays.
TEST(ClipboardText, EveryLineEndsAsTheSystemExpects)
{
    // For CR LF a bare line feed gains a carriage return and an existing pair is not doubled. For
    // LF only the carriage return directly before a line feed goes, so CR CR LF CR becomes CR LF
    // CR.
    const struct {
        const char* utf8;
        std::u16string_view crlf;
        std::u16string_view lf;
    } cases[] = {
        {"a\nb\n", u"a\r\nb\r\n", u"a\nb\n"},         {"\n\n", u"\r\n\r\n", u"\n\n"},
        {"a\r\nb\rc", u"a\r\nb\rc", u"a\nb\rc"},      {"\r\r\n\r", u"\r\r\n\r", u"\r\n\r"},
        {"\xC3\xA9\r\n", u"\u00E9\r\n", u"\u00E9\n"}, {"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToClipboardText(c.utf8, LineEnds::CrLf), c.crlf) << c.utf8;
        EXPECT_EQ(ToClipboardText(c.utf8, LineEnds::Lf), c.lf) << c.utf8;
    }
}

// One shown document, tab 1, active, on a ready page.
struct CopyHarness : testing::AppHarness {
    static constexpr const char16_t* kPath = u"C:\\Docs\\doc.md";

    // The default text has a byte-order mark, three headings and an empty last line, 21 bytes in
    // all. Cases that change the file later depend on this size.
    explicit CopyHarness(std::string contents = "\xEF\xBB\xBF# A\nx\n## B\ny\n# C\n\n")
    {
        fakes.files.AddFile(kPath, std::move(contents));
        app.OpenPaths({kPath});
        TakePosted();
    }

    // The argument is request id, tab id, section index and heading count, separated by bars.
    // Earlier messages were taken by the constructor or the previous call, so the result holds
    // only the answers to this request.
    Messages Copy(std::u16string_view argument)
    {
        app.OnWebMessage(u"copy-source|" + std::u16string(argument));
        return TakePosted();
    }
};

// Spells out the whole reply, so that tests compare the request id and the outcome exactly.
std::string Copied(std::uint32_t requestId, bool ok)
{
    return R"({"type":"copied","requestId":)" + std::to_string(requestId) + ",\"ok\":" + (ok ? "true" : "false") + "}";
}

TEST(CopySource, CopiesTheWholeDocumentOrOneSectionWithWindowsLineEnds)
{
    CopyHarness h;
    EXPECT_EQ(h.Copy(u"7|1|-1|0"), Messages{Copied(7, true)});
    // The byte-order mark and the empty lines at the end are gone, and every line feed has become
    // a pair.
    EXPECT_EQ(h.fakes.clipboard.text, u"# A\r\nx\r\n## B\r\ny\r\n# C");
    EXPECT_EQ(h.fakes.clipboard.owner, &h.window);
    // A clipboard left open would keep other programs from using it.
    EXPECT_FALSE(h.fakes.clipboard.isOpen);

    // The largest 32-bit request id comes back unchanged. Section 1 is asked for with a count of
    // 3, which agrees with the file, so the copy goes ahead.
    EXPECT_EQ(h.Copy(u"4294967295|1|1|3"), Messages{Copied(4'294'967'295, true)});
    EXPECT_EQ(h.fakes.clipboard.text, u"## B\r\ny");
    EXPECT_TRUE(h.fakes.clock.sleeps.empty());
}

// CR LF pairs in the file lose their carriage return too: pasted into an editor or a terminal
// here, it would show as a stray character.
TEST(CopySource, CopiesWithLineFeedsAloneWhereTheSystemUsesThem)
{
    CopyHarness h("# A\r\nx\n## B\r\ny\r\n");
    // The wording chosen here decides the line ends as well as the sentences.
    h.fakes.wording = LinuxWording();
    EXPECT_EQ(h.Copy(u"7|1|-1|0"), Messages{Copied(7, true)});
    EXPECT_EQ(h.fakes.clipboard.text, u"# A\nx\n## B\ny");
}

TEST(CopySource, ABusyClipboardIsReportedInTheSystemsTerms)
{
    const struct {
        const SystemWording& wording;
        std::string sentence;
    } cases[] = {
        {WindowsWording(), "Windows could not open the clipboard. Try again in a moment."},
        {LinuxWording(), "Quillory could not put the text on the clipboard. Try again in a moment."},
    };
    for (const auto& c : cases) {
        CopyHarness h;
        h.fakes.wording = c.wording;
        // Far more than the twenty attempts a copy makes, so the clipboard stays busy to the end.
        h.fakes.clipboard.busyAttempts = 1000;
        // The expected list stands in parentheses because the macro would otherwise split it at
        // the commas between the braces.
        EXPECT_EQ(h.Copy(u"3|1|-1|0"),
                  (Messages{Copied(3, false), R"({"type":"status","tone":"error","message":")" + c.sentence + "\"}"}));
    }
}

TEST(CopySource, AnEmptyFileCopiesEmptyText)
{
    CopyHarness h("");
    // With text already there, an empty result proves that the empty copy was really stored.
    h.fakes.clipboard.text = u"before";
    EXPECT_EQ(h.Copy(u"0|1|-1|0"), Messages{Copied(0, true)});
    EXPECT_EQ(h.fakes.clipboard.text, u"");
}

TEST(CopySource, MalformedRequestsGetNoAnswer)
{
    // Each argument breaks one rule: exactly four fields, digits with no letter or space, a
    // request id within 32 bits, a tab id above 0, a section index from -1 to 2147483647 and a
    // heading count not below 0. A request id of 0 is valid, as the empty file's test shows.
    for (const char16_t* argument :
         {u"", u"7|1|-1", u"7|1|-1|0|0", u"1234567890123|1|-1|0", u"7|1a|-1|0", u"-|1|-1|0", u"7|0|-1|0", u"-1|1|-1|0",
          u"4294967296|1|-1|0", u"7|1|-2|0", u"7|1|2147483648|3", u"7|1|0|-1", u"7||-1|0", u"7|1|-1| 0"}) {
        CopyHarness h;
        EXPECT_TRUE(h.Copy(argument).empty()) << WideToUtf8(argument);
        // The request is dropped before the clipboard is touched.
        EXPECT_EQ(h.fakes.clipboard.openAttempts, 0);
    }
}

TEST(CopySource, RefusesWhatTheFileCannotGive)
{
    struct Case {
        const char* name;
        std::function<void(CopyHarness&)> arrange;
        std::u16string argument;
        std::string notice;
    };
    const std::string nothingShown = WarningMessage("Open a document before copying.");
    // Each case changes the harness after its document has been opened and shown. In the case of
    // the missing section, the count of 3 agrees with the file, so the request passes that
    // comparison and fails only because the indexes end at 2.
    const Case cases[] = {
        {"no such tab", [](CopyHarness&) {}, u"3|2|-1|0", nothingShown},
        {"tab not active",
         [](CopyHarness& h) {
             // Opening a second document makes it the active tab, and tab 1, though still open,
             // can no longer be copied from.
             h.fakes.files.AddFile(u"C:\\Docs\\other.md", "o\n");
             h.app.OpenPaths({u"C:\\Docs\\other.md"});
             h.TakePosted();
         },
         u"3|1|-1|0", nothingShown},
        {"error view shown", [](CopyHarness& h) { h.app.tabs[0].documentShown = false; }, u"3|1|-1|0", nothingShown},
        {"file gone", [](CopyHarness& h) { h.fakes.files.Remove(CopyHarness::kPath); }, u"3|1|-1|0",
         WarningMessage("The file was moved or deleted, so there is nothing to copy.")},
        {"now a folder",
         [](CopyHarness& h) {
             // The path exists again afterwards, but as a folder, and gets the same sentence as a
             // missing file.
             h.fakes.files.Remove(CopyHarness::kPath);
             h.fakes.files.AddFolder(CopyHarness::kPath);
         },
         u"3|1|-1|0", WarningMessage("The file was moved or deleted, so there is nothing to copy.")},
        {"section gone", [](CopyHarness&) {}, u"3|1|3|3", WarningMessage("That section is no longer in the file.")},
        // Same size and write time, other bytes: only reading the file again can tell.
        {"rewritten as invalid UTF-8",
         [](CopyHarness& h) { h.fakes.files.AddFile(CopyHarness::kPath, "\xEF\xBB\xBF# A\nx\n## B\ny\n# \xFF\n\n"); },
         u"3|1|-1|0", WarningMessage("This file is not valid UTF-8.")},
        {"read fails",
         [](CopyHarness& h) {
             h.fakes.files.FaultsFor(CopyHarness::kPath).open = testing::FakeFileSystem::kSharingViolation;
         },
         u"3|1|-1|0", R"({"type":"status","tone":"error","message":)"},
        {"clipboard busy throughout", [](CopyHarness& h) { h.fakes.clipboard.busyAttempts = 1000; }, u"3|1|-1|0",
         R"({"type":"status","tone":"error","message":"Windows could not open the clipboard. Try again in a moment."})"},
        {"clipboard refuses the text", [](CopyHarness& h) { h.fakes.clipboard.refuseData = true; }, u"3|1|-1|0",
         R"({"type":"status","tone":"error","message":"Windows could not open the clipboard. Try again in a moment."})"},
    };
    for (const Case& c : cases) {
        CopyHarness h;
        c.arrange(h);
        const Messages posted = h.Copy(c.argument);
        // The checks below index both messages, so a wrong count has to end the test here.
        ASSERT_EQ(posted.size(), 2u) << c.name;
        EXPECT_EQ(posted[0], Copied(3, false)) << c.name;
        // Only the beginning is compared, since the failed read gives just the start of its notice
        // and leaves the sentence open.
        EXPECT_TRUE(posted[1].starts_with(c.notice)) << c.name << ": " << posted[1];
        EXPECT_EQ(h.fakes.clipboard.text, u"") << c.name;
        EXPECT_FALSE(h.fakes.clipboard.isOpen) << c.name;
    }
}

TEST(CopySource, TriesTheClipboardTwentyTimesTwentyFiveMillisecondsApart)
{
    CopyHarness busy;
    busy.fakes.clipboard.busyAttempts = 1000;
    busy.Copy(u"1|1|-1|0");
    EXPECT_EQ(busy.fakes.clipboard.openAttempts, 20);
    // Twenty sleeps of 25 ms make half a second, and they show that a sleep follows the last
    // failed attempt too.
    EXPECT_EQ(busy.fakes.clock.sleeps, std::vector<std::uint32_t>(20, 25));

    CopyHarness briefly;
    // Nineteen refusals leave exactly the twentieth attempt to succeed, and no sleep follows a
    // success.
    briefly.fakes.clipboard.busyAttempts = 19;
    EXPECT_EQ(briefly.Copy(u"1|1|-1|0"), Messages{Copied(1, true)});
    EXPECT_EQ(briefly.fakes.clock.sleeps.size(), 19u);
}

TEST(CopySource, AChangedFileIsReloadedInsteadOfCopied)
{
    struct Case {
        const char* name;
        std::string newContents;
        std::uint64_t newWriteTime;
        std::u16string argument;
    };
    // The second case has 19 bytes where the page was given 21. In the third the file is
    // untouched, but the request counts 4 headings where the file has 3.
    const Case cases[] = {
        {"saved again", "# A\nx\n", 2, u"9|1|-1|0"},
        {"size differs", "# A\nx\n## B\ny\n# C\n\n\n", 1, u"9|1|-1|0"},
        // Same stamp, but the page counted headings of another version.
        {"heading count differs", "", 0, u"9|1|0|4"},
    };
    for (const Case& c : cases) {
        CopyHarness h;
        // A write time of 0 marks the case that leaves the file as it was opened.
        if (c.newWriteTime != 0) h.fakes.files.AddFile(CopyHarness::kPath, c.newContents, c.newWriteTime);
        const Messages posted = h.Copy(c.argument);
        // The refusal comes first, then the document with its new contents, then the warning to
        // copy again.
        ASSERT_EQ(posted.size(), 3u) << c.name;
        EXPECT_EQ(posted[0], Copied(9, false)) << c.name;
        EXPECT_TRUE(posted[1].starts_with(R"({"type":"document","tabId":1,)")) << c.name;
        EXPECT_EQ(posted[2], WarningMessage("The file changed on disk, so Quillory reloaded it. Copy again to get "
                                            "the current text."))
            << c.name;
        EXPECT_EQ(h.fakes.clipboard.openAttempts, 0) << c.name;
    }
}

}  // namespace
}  // namespace quillory

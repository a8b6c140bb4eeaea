/*
 * Pins down the exact JSON text that the app posts to its page. The first tests cover
 * AppendJsonString, which escapes text for use inside a JSON string. The rest call the app's Send
 * methods on a harness and compare what TakePosted hands back, in order, since it also empties the
 * list. The last two check the gate in front of the page: it must be ready, have a view, and be
 * given valid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/DocumentLoading.h"
#include "protocol/JsonString.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;
using Messages = std::vector<std::string>;

// Builds a tab without opening a file, so a test can pick its own ids and names, including names
// that no real file would have.
DocumentTab Tab(std::uint32_t id, std::u16string path, std::u16string name, std::uint32_t folderId = 0)
{
    DocumentTab tab;
    tab.id = id;
    tab.path = std::move(path);
    tab.name = std::move(name);
    tab.folderId = folderId;
    return tab;
}

// AppendJsonString adds to the end of its target and writes no surrounding quotes; callers supply
// those.
std::string Escaped(std::string_view text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

TEST(AppendJsonString, EscapesWhatJsonAndScriptsCannotHoldAndNothingElse)
{
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    // The NUL case gives its length, because a view made from a plain literal would end at the
    // zero byte. The literal with two separators is split before "b", which would otherwise be
    // read as another hex digit of the escape. In the last case the first E2 byte starts nothing
    // and is copied, yet the sequence beginning at the second E2 must still be found.
    const Case cases[] = {
        {"", ""},
        {"say \"hi\"", R"(say \"hi\")"},
        {"C:\\Docs\\a.md", R"(C:\\Docs\\a.md)"},
        {"\b\f\n\r\t", R"(\b\f\n\r\t)"},
        {std::string_view("\x00", 1), R"(\u0000)"},
        {"\x01\x0b\x1f", R"(\u0001\u000b\u001f)"},
        {"</p>", "</p>"},
        {"\x7f", "\x7f"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", "caf\xC3\xA9 \xE4\xB8\xAD"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         R"(a\u2028b\u2029)"},
        {"\xE2\x80\x94 \xE2\x80\xA7", "\xE2\x80\x94 \xE2\x80\xA7"},  // other E2 sequences pass through
        {"a\xE2\x80", "a\xE2\x80"},                                  // cut off before its last byte
        {"\xE2\xE2\x80\xA8", "\xE2\\u2028"},
    };
    for (const Case& c : cases) EXPECT_EQ(Escaped(c.input), c.expected) << "input: " << c.input;
}

// The scan looks at several bytes at once; every position inside and around a word, and in the
// short tail after the last whole word, must be found, also after bytes that a wide comparison
// marks falsely (a NUL followed by a space).
TEST(AppendJsonString, FindsEachEscapeAtEveryPositionOfAClearRun)
{
    struct Special {
        std::string_view raw;
        std::string_view escaped;
    };
    const Special specials[] = {{"\"", R"(\")"},
                                {"\\", R"(\\)"},
                                {"\n", R"(\n)"},
                                {"\x1f", R"(\u001f)"},
                                {std::string_view("\x00", 1), R"(\u0000)"},
                                {"\xE2\x80\xA8", R"(\u2028)"}};
    // The fillers need no escape but lie near the edges: a space is 0x20, one above the last
    // control character, and 0x7F is the highest ASCII byte.
    for (const char filler : {'a', ' ', '\x7f'}) {
        for (const Special& special : specials) {
            for (std::size_t length = 0; length < 40; ++length) {
                // The bound includes length itself, so the special text also lands at the very
                // end. Lengths 0 to 39 give 820 placements, and with 3 fillers and 6 specials that
                // makes 14,760 checks.
                for (std::size_t at = 0; at <= length; ++at) {
                    const std::string before(at, filler);
                    const std::string after(length - at, filler);
                    EXPECT_EQ(Escaped(before + std::string(special.raw) + after),
                              before + std::string(special.escaped) + after)
                        << "filler " << int(filler) << ", length " << length << ", at " << at;
                }
            }
        }
    }
}

TEST(AppendJsonString, CopiesLongCleanRunsWhole)
{
    const std::string run(1000, 'x');
    // Clean runs before, between and after two escapes must arrive complete, so no byte may be
    // lost or doubled where copying resumes.
    EXPECT_EQ(Escaped(run + "\"" + run + "\n" + run), run + "\\\"" + run + "\\n" + run);
    // Text already in the target must survive, since messages are built up piece by piece in one
    // string.
    std::string appended = "kept";
    AppendJsonString(appended, run);
    EXPECT_EQ(appended, "kept" + run);
}

TEST(PageMessages, TabsListEveryTabInOrder)
{
    AppHarness h;
    // With no tabs the message is still sent, with an empty list and 0 as the active id.
    h.app.SendTabs();
    h.app.tabs.push_back(Tab(4, u"C:\\Docs\\a.md", u"a.md"));
    // The name holds a quote and half of a surrogate pair. The quote is escaped, and the lone
    // half, which has no UTF-8 form, becomes U+FFFD (EF BF BD). Otherwise the whole message would
    // be invalid UTF-8 and would not be posted.
    h.app.tabs.push_back(Tab(9, u"C:\\Docs\\b\"\xD800.md", u"b\"\xD800.md"));
    h.app.activeTabId = 9;
    h.app.SendTabs();
    EXPECT_EQ(
        h.TakePosted(),
        (Messages{R"({"type":"tabs","active":0,"tabs":[]})",
                  R"({"type":"tabs","active":9,"tabs":[{"id":4,"name":"a.md","path":"C:\\Docs\\a.md"},)"
                  "{\"id\":9,\"name\":\"b\\\"\xEF\xBF\xBD.md\",\"path\":\"C:\\\\Docs\\\\b\\\"\xEF\xBF\xBD.md\"}]}"}));
}

TEST(PageMessages, DocumentCarriesTheEscapedHtmlAndReleasesIt)
{
    AppHarness h;
    h.app.theme = Theme::Dusk;
    const DocumentTab tab = Tab(3, u"C:\\Docs\\read me.md", u"read me.md", 12);
    // These are 29 bytes, the sourceBytes expected below: 12 up to the blank line, 11 for the
    // fence line, 2 for "x" and 4 for the closing fence. The line separator and the control
    // character pass through rendering untouched and are escaped when the JSON is written, while
    // "</b>" is already turned into entities by the renderer.
    h.fakes.files.AddFile(u"C:\\Docs\\read me.md", "a\xE2\x80\xA8\x01 </b>\n\n```mermaid\nx\n```\n");
    LoadedDocument document = LoadDocument(h.fakes.files, u"C:\\Docs\\read me.md");
    ASSERT_TRUE(document.ok);

    // Takes the document by reference and empties its HTML, so a caller cannot send the same
    // document twice with its content. Folder id 12 becomes the host name d12 in the base URL.
    h.app.SendDocument(tab, document);

    EXPECT_EQ(
        h.TakePosted(),
        Messages{
            R"({"type":"document","tabId":3,"theme":"dusk","fileName":"read me.md",)"
            R"("path":"C:\\Docs\\read me.md","documentBaseUrl":"https://d12.docs.quillory.invalid/",)"
            R"("sourceBytes":29,"hasMermaid":true,)"
            R"("html":"<p>a\u2028\u0001 &lt;/b&gt;</p>\n<pre><code class=\"language-mermaid\">x\n</code></pre>\n"})"});
    EXPECT_EQ(std::string_view(document.html), "");
}

TEST(PageMessages, DocumentOfAnEmptyFile)
{
    AppHarness h;
    // An empty file is still a document, with zero bytes and empty HTML; it must not turn into the
    // "empty" message used when nothing is shown.
    h.fakes.files.AddFile(u"C:\\e.md", "");
    LoadedDocument document = LoadDocument(h.fakes.files, u"C:\\e.md");
    h.app.SendDocument(Tab(1, u"C:\\e.md", u"e.md", 1), document);
    EXPECT_EQ(h.TakePosted(),
              Messages{R"({"type":"document","tabId":1,"theme":"system","fileName":"e.md","path":"C:\\e.md",)"
                       R"("documentBaseUrl":"https://d1.docs.quillory.invalid/","sourceBytes":0,"hasMermaid":false,)"
                       R"("html":""})"});
}

TEST(PageMessages, FixedShapes)
{
    AppHarness h;
    const DocumentTab tab = Tab(2, u"/home/ann/x.md", u"x.md");
    h.app.theme = Theme::Dim;
    h.app.SendEmpty();
    h.app.SendError(tab, u"Quillory could not find this file.");
    // A theme number without a name must come out as "system", so the page gets a value it can
    // use. It stays set, which is why SendTheme below reports "system" as well.
    h.app.theme = static_cast<Theme>(7);
    h.app.SendEmpty();
    // Without a second argument the tone is "info".
    h.app.SendStatus(u"Open a document before copying.");
    h.app.SendStatus(u"Windows could not open that link.", "error");
    // The largest 32-bit request id must be printed unsigned and in full, not as -1.
    h.app.SendCopied(4294967295u, true);
    h.app.SendCopied(0, false);
    h.app.SendTheme();
    EXPECT_EQ(h.TakePosted(),
              (Messages{R"({"type":"empty","theme":"dim"})",
                        R"({"type":"error","tabId":2,"theme":"dim","fileName":"x.md","path":"/home/ann/x.md",)"
                        R"("message":"Quillory could not find this file."})",
                        R"({"type":"empty","theme":"system"})",
                        R"({"type":"status","tone":"info","message":"Open a document before copying."})",
                        R"({"type":"status","tone":"error","message":"Windows could not open that link."})",
                        R"({"type":"copied","requestId":4294967295,"ok":true})",
                        R"({"type":"copied","requestId":0,"ok":false})", R"({"type":"theme","value":"system"})"}));
}

TEST(PageMessages, ZoomIsAWholePercent)
{
    struct Case {
        double factor;
        std::string_view percent;
    };
    // Factors such as 0.67 have no exact binary form, so the product with 100 may miss the whole
    // number slightly. The text must still read 67, with no fraction and not one less.
    const Case cases[] = {{0.5, "50"}, {0.67, "67"}, {1.0, "100"}, {1.75, "175"}, {3.0, "300"}};
    for (const Case& c : cases) {
        AppHarness h;
        h.app.zoomFactor = c.factor;
        // Both messages carry the percentage, so they are checked together and cannot drift apart.
        h.app.SendZoom();
        h.app.SendHost();
        const std::string percent(c.percent);
        EXPECT_EQ(h.TakePosted(), (Messages{R"({"type":"zoom","percent":)" + percent + "}",
                                            R"({"type":"host","copySource":true,"tabs":true,"zoom":)" + percent +
                                                R"(,"width":"narrow","language":"system","systemLanguage":""})"}));
    }
}

TEST(PageMessages, HostReportsSettingsAndTheSystemLanguage)
{
    AppHarness h;
    h.app.textWidth = TextWidth::Full;
    h.app.language = LanguageSetting::ZhCn;
    h.app.systemLanguage = "ja-JP";
    h.app.SendHost();
    // A locale name taken from the environment is bytes; one that is not UTF-8 must not cost the
    // page its whole "host" message.
    h.app.textWidth = static_cast<TextWidth>(5);
    // Like the width before it, this number has no name and falls back to its default: "narrow"
    // for the width and "system" for the language.
    h.app.language = static_cast<LanguageSetting>(9);
    // The system language is reported as an empty string here, while the rest of the message goes
    // out as usual.
    h.app.systemLanguage = "de_DE.\xFF";
    h.app.SendHost();
    EXPECT_EQ(h.TakePosted(), (Messages{R"({"type":"host","copySource":true,"tabs":true,"zoom":100,"width":"full",)"
                                        R"("language":"zh-CN","systemLanguage":"ja-JP"})",
                                        R"({"type":"host","copySource":true,"tabs":true,"zoom":100,"width":"narrow",)"
                                        R"("language":"system","systemLanguage":""})"}));
}

TEST(PageMessages, NothingReachesAPageThatIsNotReady)
{
    AppHarness h;
    const DocumentTab tab = Tab(1, u"C:\\a.md", u"a.md", 1);
    // The document is made anew on each call, because SendDocument empties the one it is given.
    const auto sendAll = [&] {
        LoadedDocument document;
        document.ok = true;
        h.app.SendTabs();
        h.app.SendEmpty();
        h.app.SendDocument(tab, document);
        h.app.SendError(tab, u"x");
        h.app.SendStatus(u"x");
        h.app.SendCopied(1, true);
        h.app.SendZoom();
        h.app.SendHost();
        h.app.SendTheme();
    };
    h.app.pageReady = false;
    sendAll();
    EXPECT_TRUE(h.TakePosted().empty());

    // The page counts as ready again, so the missing view alone must stop every message. The posts
    // are read through h.view, as the app no longer holds a view.
    h.app.pageReady = true;
    h.app.webView.reset();
    sendAll();
    EXPECT_TRUE(h.view->posted.empty());
}

TEST(PageMessages, OnlyValidUtf8IsPosted)
{
    // Five texts go in and one comes out. Empty or invalid text is dropped whole, not repaired, so
    // replacing bad characters has to happen earlier, as it does for tab names. The third text is
    // a sequence cut off before its last byte.
    AppHarness h;
    h.app.PostToPage("");
    h.app.PostToPage("{\"a\":\"\xFF\"}");
    h.app.PostToPage("{\"a\":\"\xE2\x80\"}");
    h.app.PostToPage("{\"a\":\"\xED\xA0\x80\"}");  // an encoded surrogate
    h.app.PostToPage("{\"a\":\"\xC3\xA9\"}");
    EXPECT_EQ(h.TakePosted(), Messages{"{\"a\":\"\xC3\xA9\"}"});
}

}  // namespace
}  // namespace quillory

/*
 * Renders small and deliberately extreme Markdown inputs and checks the HTML, the error text and
 * the Mermaid flag that come back. Most tests go through Render, which wraps the text in
 * DocumentBytes and calls RenderMarkdown. The overread test calls md4c directly on the same kind
 * of buffer. Refusals are checked by their exact text: bad encoding gives one message, while too
 * much output or too deep nesting gives the other.
 */
#include <gtest/gtest.h>
#include <md4c-html.h>

#include <string>
#include <string_view>

#include "documents/MarkdownRendering.h"

namespace quillory {
namespace {

// The wording is spelled out here, so changing either message in the renderer fails these tests
// until both places agree.
constexpr const char* kNotUtf8 = "This file is not valid UTF-8. Convert it to UTF-8, then open it again.";
constexpr const char* kCannotParse = "Quillory could not parse this Markdown document.";

RenderResult Render(std::string_view text) { return RenderMarkdown(DocumentBytes::FromText(text)); }

TEST(RenderMarkdown, ByteOrderMarks)
{
    struct Case {
        const char* name;
        std::string input;
        std::string html;
    };
    // Leading marks are dropped however many there are: six bytes of marks before "# A" still give
    // a heading. A mark after other text is content and reaches the HTML unchanged.
    const Case cases[] = {
        {"empty", "", ""},
        {"only a mark", "\xEF\xBB\xBF", ""},
        {"one mark", "\xEF\xBB\xBF# A\n", "<h1>A</h1>\n"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF# A\n", "<h1>A</h1>\n"},
        {"mark in the middle stays", "a\xEF\xBB\xBF", "<p>a\xEF\xBB\xBF</p>\n"},
    };
    for (const auto& c : cases) {
        const RenderResult result = Render(c.input);
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(result.html.view(), c.html) << c.name;
        EXPECT_FALSE(result.hasMermaid) << c.name;
    }
}

TEST(RenderMarkdown, InvalidUtf8AnywhereIsRefusedWithoutHtml)
{
    // In turn: an overlong NUL, an encoded surrogate after a good heading, a lead byte beyond the
    // Unicode range, and a stray byte right after a byte order mark. The second case shows that
    // good text before the bad bytes yields no partial HTML.
    for (const std::string bad : {"\xC0\x80", "# ok\n\xED\xA0\x80", "text \xF5", "\xEF\xBB\xBF\xFF"}) {
        const RenderResult result = Render(bad);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, kNotUtf8);
        EXPECT_TRUE(result.html.empty());
    }
}

TEST(RenderMarkdown, MermaidIsFoundByExactClass)
{
    struct Case {
        std::string input;
        bool hasMermaid;
    };
    // The flag follows the text "language-mermaid" in the output, case included. The inline code
    // case is therefore true with no diagram present, and "Mermaid" is false. For the tilde fence,
    // just the first word of the info string forms the class.
    const Case cases[] = {
        {"```mermaid\ngraph TD\n```\n", true},
        {"```Mermaid\ngraph TD\n```\n", false},
        {"~~~mermaid extra\nA\n~~~\n", true},
        {"the word `language-mermaid` in code\n", true},
        {"```mermaidx\nA\n```\n", true},  // the class text is found inside a longer one
        {"plain\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Render(c.input).hasMermaid, c.hasMermaid) << c.input;
}

// md4c's output can dwarf its input; past 8 x the input plus 16 MiB the document is refused.
TEST(RenderMarkdown, DisproportionateOutputIsRefused)
{
    // About 45 KB of input: one 40 KiB link target used 1000 times would write some 41 MB, while
    // the limit comes to about 17 MB.
    std::string references = "[r]: /" + std::string(40 * 1024, 'x') + "\n\n";
    for (int i = 0; i < 1000; ++i) references += "[r] ";
    // 16,004 bytes of input ask for 2000 x 2000 cells. At nine bytes or more for each empty cell's
    // tags, that is at least 36 MB, again past the limit of about 17 MB.
    std::string wideTable;
    for (int i = 0; i < 2000; ++i) wideTable += "|a";
    wideTable += "|\n";
    for (int i = 0; i < 2000; ++i) wideTable += "|---";
    wideTable += "|\n";
    for (int row = 0; row < 2000; ++row) wideTable += "x\n";  // each row renders all 2000 cells

    for (const std::string& input : {references, wideTable}) {
        const RenderResult result = Render(input);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, kCannotParse);
        EXPECT_TRUE(result.html.empty());
    }
}

std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Each quote, list and list item counts one level, as it is written; a closed container gives
// its level back.
TEST(RenderMarkdown, BlockNestingPastTheLimitIsRefused)
{
    // Each "- " opens a list and an item, so it costs two levels and the list cases use half the
    // limit. With a limit of 100, 50 bullets reach it and 51 make 102. An odd limit works too: 101
    // gives 50 bullets for 100 levels, then 51 for 102.
    const std::size_t limit = kMaxBlockNesting;
    const struct {
        const char* name;
        std::string input;
        bool ok;
    } cases[] = {
        {"quotes at the limit", Repeated(">", limit) + "x\n", true},
        {"quotes past it", Repeated(">", limit + 1) + "x\n", false},
        {"bullet lists at the limit", Repeated("- ", limit / 2) + "x\n", true},
        {"bullet lists past it", Repeated("- ", limit / 2 + 1) + "x\n", false},
        {"ordered lists past it", Repeated("1. ", limit / 2 + 1) + "x\n", false},
        {"task items past it", Repeated("- ", limit / 2) + "- [ ] x\n", false},
        {"deep quotes one after another", Repeated(Repeated(">", limit) + "x\n\n", 50), true},
        {"deep lists one after another", Repeated(Repeated("- ", limit / 2) + "x\n\n", 50), true},
    };
    for (const auto& c : cases) {
        const RenderResult result = Render(c.input);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        EXPECT_EQ(result.error, c.ok ? "" : kCannotParse) << c.name;
    }
}

// md4c 0.4.8 reads past the end of these inputs. Handed over in DocumentBytes, the reads land on
// its padding; memcheck runs this suite to prove it (a sanitizer cannot see inside the library).
TEST(Md4cOverreadRegression, PaddedBuffersAbsorbTheOverread)
{
    // The second input starts with a lone continuation byte, which is not valid UTF-8.
    // RenderMarkdown would refuse it before parsing, so md_html is called directly here, and just
    // the first input goes through Render at the end.
    for (const std::string_view input : {std::string_view("* ]\n2"), std::string_view("\xA9##r[](r[](")}) {
        const DocumentBytes bytes = DocumentBytes::FromText(input);
        std::size_t outputSize = 0;
        // The callback adds up the sizes through the user data pointer. It captures nothing,
        // because md4c takes a plain C function pointer.
        const int status = md_html(
            bytes.data(), static_cast<MD_SIZE>(bytes.size()),
            [](const MD_CHAR*, MD_SIZE size, void* total) { *static_cast<std::size_t*>(total) += size; }, &outputSize,
            MarkdownParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
        EXPECT_EQ(status, 0);
        EXPECT_GT(outputSize, 0u);
    }
    EXPECT_TRUE(Render("* ]\n2").ok);
}

}  // namespace
}  // namespace quillory

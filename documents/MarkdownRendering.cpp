#include "documents/MarkdownRendering.h"

#include <md4c-html.h>
#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "base/Utf8Validation.h"

namespace quillory {

const unsigned MarkdownParserFlags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML | MD_FLAG_LATEXMATHSPANS;
static_assert((MD_DIALECT_GITHUB | MD_FLAG_NOHTML | MD_FLAG_LATEXMATHSPANS) == 0x1F6C);
const std::string_view MarkdownParseFailure = "Quillory could not parse this Markdown document.";

namespace {

constexpr std::string_view kNotUtf8 = "This file is not valid UTF-8. Convert it to UTF-8, then open it again.";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kMermaidClass = "language-mermaid";
constexpr std::size_t kMaxMd4cInput = 4'294'967'295;  // md4c takes a 32-bit size

// The containers whose nesting is counted, as md4c writes their tags: each tag is a chunk of its
// own, and with raw HTML off every other '<' in the output is escaped, so a chunk that starts with
// '<' is a tag.
bool OpensContainer(std::string_view tag)
{
    return tag.starts_with("<blockquote>") || tag.starts_with("<ul>") || tag.starts_with("<ol") ||
           tag.starts_with("<li");
}

bool ClosesContainer(std::string_view tag)
{
    return tag.starts_with("</blockquote>") || tag.starts_with("</ul>") || tag.starts_with("</ol>") ||
           tag.starts_with("</li>");
}

// Collects md4c's output up to a limit. md4c's HTML can be out of all proportion to its input (one
// link reference definition used a thousand times, a table thousands of columns wide); past the
// limit the sink stops taking chunks and lets go of what it has. The callback cannot stop md4c, so
// this bounds memory, not time.
struct HtmlSink {
    HtmlBuffer html;
    std::size_t limit = 0;
    std::size_t depth = 0;
    bool failed = false;

    void Append(const char* text, std::size_t size)
    {
        if (failed) return;
        if (size != 0 && text[0] == '<' && !CountNesting({text, size})) return;
        if (size > limit - html.size()) {
            failed = true;
            html.Release();
            return;
        }
        // Grow by half each time, never past the limit.
        const std::size_t needed = html.size() + size;
        if (needed > html.capacity() &&
            !html.Reserve(std::min(limit, std::max(needed, html.capacity() + html.capacity() / 2)))) {
            failed = true;
            html.Release();
            return;
        }
        if (!html.Append(text, size)) {
            failed = true;
            html.Release();
        }
    }

    // Nesting past the limit fails the render as soon as it is written: the page is never given it.
    bool CountNesting(std::string_view tag)
    {
        if (ClosesContainer(tag)) {
            if (depth != 0) --depth;
        } else if (OpensContainer(tag) && ++depth > kMaxBlockNesting) {
            failed = true;
            html.Release();
            return false;
        }
        return true;
    }
};

void AppendHtml(const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    static_cast<HtmlSink*>(userdata)->Append(text, size);
}

}  // namespace

// Eight times the input covers every ordinary document; past 128 MiB of HTML the page cannot hold
// the document within a gibibyte whatever its shape (32 MiB of nested quotations made 208 MB of
// HTML, and the browser grew past 1.2 GB showing it).
std::size_t RenderedHtmlLimit(std::size_t inputSize)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    return std::min(8 * inputSize + 16 * kMiB, 128 * kMiB);
}

RenderResult RenderMarkdown(DocumentBytes bytes)
{
    RenderResult result;
    std::string_view input = bytes.view();
    if (input.starts_with(kByteOrderMark)) input.remove_prefix(kByteOrderMark.size());

    if (!IsValidUtf8(input)) {
        result.error = kNotUtf8;
        return result;
    }
    if (input.size() > kMaxMd4cInput) {
        result.error = MarkdownParseFailure;
        return result;
    }

    HtmlSink sink;
    sink.limit = RenderedHtmlLimit(input.size());
    // A first guess only: when it cannot be had, the sink grows as it goes.
    std::ignore = sink.html.Reserve(input.size() + input.size() / 2 + 4096);
    // `input` ends inside `bytes`, whose padding covers md4c's reads past the end.
    const int status = md_html(input.data(), static_cast<MD_SIZE>(input.size()), AppendHtml, &sink, MarkdownParserFlags,
                               MD_HTML_FLAG_SKIP_UTF8_BOM);
    bytes.Clear();
    if (status != 0 || sink.failed) {
        result.error = MarkdownParseFailure;
        return result;
    }

    result.html = std::move(sink.html);
    // The HTML stays in memory until the page has it: give back a large unused reserve.
    if (result.html.capacity() - result.html.size() > result.html.size() / 4 + 65536) result.html.ShrinkToFit();
    result.hasMermaid =
        result.html.size() >= kMermaidClass.size() && result.html.view().find(kMermaidClass) != std::string_view::npos;
    result.ok = true;
    return result;
}

}  // namespace quillory

// The whole render of one document: UTF-8 validation, the byte-order mark, the padded buffer, md4c
// with the reader's flags and the cap on the HTML.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/DocumentBytes.h"
#include "base/Utf8Validation.h"
#include "documents/MarkdownRendering.h"
#include "fuzz/Require.h"

namespace {

// The deepest nesting of quotes, lists and list items in the HTML, read from the whole text.
std::size_t ContainerDepth(std::string_view html)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string_view tag = html.substr(at);
        if (tag.starts_with("</blockquote>") || tag.starts_with("</ul>") || tag.starts_with("</ol>") ||
            tag.starts_with("</li>")) {
            if (depth > 0) --depth;
        } else if (tag.starts_with("<blockquote>") || tag.starts_with("<ul>") || tag.starts_with("<ol") ||
                   tag.starts_with("<li")) {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillory;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RenderResult result = RenderMarkdown(DocumentBytes::FromText(text));
    if (!result.ok) {
        QUILLORY_REQUIRE(!result.error.empty() && result.html.empty());
        return 0;
    }
    const std::string_view html = result.html.view();
    QUILLORY_REQUIRE(result.error.empty());
    QUILLORY_REQUIRE(html.size() <= RenderedHtmlLimit(size));
    // Valid UTF-8 in, valid UTF-8 out: the page decodes the fragment as UTF-8.
    QUILLORY_REQUIRE(IsValidUtf8(html));
    // What the page is given is never nested deeper than it can lay out in time.
    QUILLORY_REQUIRE(ContainerDepth(html) <= kMaxBlockNesting);
    // Raw HTML is off, so no tag of the document's own may come through.
    for (std::string_view tag : {"<script", "<iframe", "<style", "<object", "<svg"})
        QUILLORY_REQUIRE(html.find(tag) == std::string_view::npos);
    return 0;
}

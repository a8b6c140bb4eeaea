// Extracting a section's source by heading index. The first two bytes pick the index (a negative
// one asks for the whole document); the rest is the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/DocumentBytes.h"
#include "documents/MarkdownRendering.h"
#include "documents/SectionExtraction.h"
#include "fuzz/Require.h"

namespace {

std::size_t CountHeadings(std::string_view html)
{
    std::size_t count = 0;
    for (std::size_t at = html.find("<h"); at != std::string_view::npos; at = html.find("<h", at + 2)) {
        if (at + 2 < html.size() && html[at + 2] >= '1' && html[at + 2] <= '6') ++count;
    }
    return count;
}

// Whether the text occurs in the document at the start of a line, or right after the one or two
// byte-order marks that are skipped before the first line.
bool FoundAtLineStart(std::string_view document, std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    for (std::size_t at = document.find(text); at != std::string_view::npos; at = document.find(text, at + 1)) {
        const std::string_view before = document.substr(0, at);
        if (at == 0 || document[at - 1] == '\n' || before == kMark ||
            (before.size() == 2 * kMark.size() && before.starts_with(kMark) && before.ends_with(kMark))) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillory;
    if (size < 2) return 0;
    const auto index = static_cast<std::int64_t>(static_cast<std::int8_t>(data[0])) * 256 + data[1];
    const std::string_view document(reinterpret_cast<const char*>(data + 2), size - 2);
    const DocumentBytes bytes = DocumentBytes::FromText(document);

    const SectionResult result = ExtractSection(bytes, index % 64);
    if (!result.ok) {
        QUILLORY_REQUIRE(!result.error.empty());
        return 0;
    }
    // The source of a section is a run of whole lines of the document, without trailing space.
    QUILLORY_REQUIRE(FoundAtLineStart(document, result.text));
    QUILLORY_REQUIRE(result.text.empty() || result.text.find_last_not_of("\n\t\r ") == result.text.size() - 1);
    // The heading index is the page's: a section asked for by index is among the page's headings.
    if (index % 64 >= 0) {
        // A document the page cannot show (too deeply nested, too much HTML) has no headings there.
        const RenderResult rendered = RenderMarkdown(DocumentBytes::FromText(document));
        if (rendered.ok) QUILLORY_REQUIRE(result.headingCount == CountHeadings(rendered.html.view()));
    }
    return 0;
}

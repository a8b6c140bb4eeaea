#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/DocumentBytes.h"
#include "base/HtmlBuffer.h"

namespace quillory {

// md4c's GitHub dialect without raw HTML, plus $math$ spans: 0x1F6C.
extern const unsigned MarkdownParserFlags;

// The sentence of a document that cannot be rendered.
extern const std::string_view MarkdownParseFailure;

// The deepest nesting of block containers (quotes, lists and their items) a document may have;
// deeper is a parse failure, since the page could not lay it out in reasonable time.
inline constexpr std::size_t kMaxBlockNesting = 256;

struct RenderResult {
    bool ok = false;
    std::string error;  // the failure sentence when !ok
    HtmlBuffer html;    // the fragment when ok
    bool hasMermaid = false;
};

// The most HTML a document of `inputSize` bytes may render to; more is a parse failure.
std::size_t RenderedHtmlLimit(std::size_t inputSize);

// Renders the bytes, which it consumes: they are released as soon as md4c is done with them, so
// that a large document and its HTML are not both held longer than needed.
RenderResult RenderMarkdown(DocumentBytes bytes);

}  // namespace quillory

#pragma once

#include <cstdint>
#include <string>

#include "base/DocumentBytes.h"

namespace quillory {

struct SectionResult {
    bool ok = false;
    std::string error;               // the failure sentence when !ok
    std::string text;                // the requested Markdown source when ok
    std::uint64_t headingCount = 0;  // headings found; 0 when the whole document was asked for
};

// The source of the whole document (a negative index) or of the section under the heading with
// that 0-based index among all headings of the rendered document, without a byte-order mark
// and without trailing white space.
SectionResult ExtractSection(const DocumentBytes& bytes, std::int64_t sectionIndex);

}  // namespace quillory

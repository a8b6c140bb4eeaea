#pragma once

#include <cstddef>
#include <string>

namespace quillory::bench {

// A deterministic, realistic Markdown document of exactly `size` bytes: prose with emphasis,
// links and code spans, headings, nested lists and quotes, tables, fenced code, CJK text and math.
std::string GenerateCorpus(std::size_t size);

}  // namespace quillory::bench

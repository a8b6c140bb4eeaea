#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::chromium {

// Standard alphabet with padding, as response bodies travel in the browser's commands; appended to
// `out`, so that a large body is encoded straight into the command that carries it.
void AppendBase64(std::string& out, std::string_view bytes);
constexpr std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

}  // namespace quillory::chromium

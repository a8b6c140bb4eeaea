#pragma once

#include <string>
#include <string_view>

namespace quillory::chromium {

// Standard alphabet with padding, as response bodies travel in the browser's commands.
std::string Base64Encode(std::string_view bytes);

}  // namespace quillory::chromium

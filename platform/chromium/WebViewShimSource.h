#pragma once

#include <string_view>

namespace quillory::chromium {

// WebViewShim.js, built in: the script every document of the view runs first.
extern const std::string_view kWebViewShimSource;

}  // namespace quillory::chromium

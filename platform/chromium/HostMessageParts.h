#pragma once

#include <string_view>

namespace quillory::chromium {

// Large messages to the page are fetched by the page from one-time paths under the application
// host, beside the reader's own files.
inline constexpr std::string_view kHostMessagePartPrefix = "/__host-message/";

inline bool IsHostMessagePartPath(std::string_view path)
{
    return path.substr(0, kHostMessagePartPrefix.size()) == kHostMessagePartPrefix;
}

}  // namespace quillory::chromium

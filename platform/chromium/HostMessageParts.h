#pragma once

#include <cstddef>
#include <string_view>

namespace quillory::chromium {

// A large message that cannot go to the page as a file is fetched by the page from one-time paths
// under the application host, beside the reader's own files.
inline constexpr std::string_view kHostMessagePartPrefix = "/__host-message/";
// The size of every part but the last. A part travels base64-encoded inside one command: far below
// the channel's limit, and small beside the message, so that commands waiting to be written add
// little to the message's own memory.
inline constexpr std::size_t kHostMessagePartBytes = 4 * 1024 * 1024;

inline bool IsHostMessagePartPath(std::string_view path)
{
    return path.substr(0, kHostMessagePartPrefix.size()) == kHostMessagePartPrefix;
}

}  // namespace quillory::chromium

#pragma once

#include <string>
#include <string_view>

namespace quillory::chromium {

// The pieces of an absolute URL the request routing looks at. Scheme and host are in lower case,
// the host without user information or port; the path runs to the query or fragment.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};

UrlParts SplitUrl(std::string_view url);

}  // namespace quillory::chromium

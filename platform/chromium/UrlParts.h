#pragma once

#include <string>
#include <string_view>

namespace quillory::chromium {

// The pieces of an absolute URL the request routing looks at. Scheme and host are in lower case,
// the host without user information or port; the path runs to the query or fragment.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;  // empty when the URL names none
    std::string path;
};

UrlParts SplitUrl(std::string_view url);

// "scheme://host[:port]" as the browser writes it, or empty for a URL without a host (about:blank,
// data:).
std::string Origin(const UrlParts& url);

}  // namespace quillory::chromium

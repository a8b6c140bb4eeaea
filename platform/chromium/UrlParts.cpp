#include "platform/chromium/UrlParts.h"

#include <algorithm>

#include "base/CaseMapping.h"

namespace quillory::chromium {

namespace {

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return quillory::LowerAscii(c); });
    return lower;
}

}  // namespace

// The host is what follows the last '@' of the authority, so "https://reader.example@x/" names x,
// as the browser reads it.
UrlParts SplitUrl(std::string_view url)
{
    UrlParts parts;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        parts.scheme = LowerAscii(url.substr(0, url.find(':')));
        return parts;
    }
    parts.scheme = LowerAscii(url.substr(0, schemeEnd));
    const std::string_view rest = url.substr(schemeEnd + 3);
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A port follows the last ':' that is not inside an IPv6 address's brackets.
    if (const std::size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        parts.port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    parts.host = LowerAscii(authority);
    const std::string_view afterAuthority = rest.substr(authorityEnd);
    const std::string_view path = afterAuthority.substr(0, afterAuthority.find_first_of("?#"));
    parts.path.assign(path.empty() ? std::string_view("/") : path);
    return parts;
}

// A scheme's default port is left out, as the browser writes its URLs.
std::string Origin(const UrlParts& url)
{
    if (url.host.empty()) return {};
    const bool defaultPort =
        url.port.empty() || (url.scheme == "https" && url.port == "443") || (url.scheme == "http" && url.port == "80");
    return url.scheme + "://" + url.host + (defaultPort ? "" : ":" + url.port);
}

}  // namespace quillory::chromium

/*
 * Keeps a view's mapped hosts and URL filters and uses them in two ways: to write the patterns of
 * requests to intercept, and to look up the folder or filter that a request falls under. Both ways
 * read the same two containers, so a host or filter added after the parameters were built is found
 * by the lookups but absent from those parameters.
 */
#include "platform/chromium/ViewHosts.h"

#include <algorithm>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "platform/chromium/JsonText.h"

namespace quillory::chromium {

namespace {

// A '*' matches any run of characters, '/' included; letters match whatever their case.
bool MatchesPattern(std::u16string_view text, std::u16string_view pattern)
{
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starAt = std::u16string_view::npos;
    std::size_t resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && LowerCaseUnit(pattern[p]) == LowerCaseUnit(text[t])) {
            ++p;
            ++t;
        } else if (starAt != std::u16string_view::npos) {
            // The last '*' takes one character more and the rest of the pattern is tried again.
            // With "*ab" on "aab", 'b' fails at index 1, so matching resumes there and succeeds.
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// The browser's patterns also know '?' and a backslash escape; ours know only '*', so both are
// taken literally.
std::string BrowserPattern(std::string_view pattern)
{
    std::string escaped;
    for (const char c : pattern) {
        if (c == '?' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return R"({"urlPattern":)" + JsonString(escaped) + "}";
}

}  // namespace

void ViewHosts::MapFolder(std::u16string_view host, std::u16string_view folder)
{
    // Keyed in lower case because FolderFor compares exactly; mapping a host again replaces its
    // folder.
    folders_[WideToUtf8(LowerCase(host))] = std::u16string(folder);
}

void ViewHosts::AddFilter(std::u16string_view pattern) { filters_.emplace_back(pattern); }

const std::u16string* ViewHosts::FolderFor(std::string_view host) const
{
    const auto folder = folders_.find(std::string(host));
    return folder == folders_.end() ? nullptr : &folder->second;
}

bool ViewHosts::IsFiltered(std::u16string_view url) const
{
    return std::any_of(filters_.begin(), filters_.end(),
                       [url](const std::u16string& filter) { return MatchesPattern(url, filter); });
}

std::string ViewHosts::InterceptionParams() const
{
    // The document pattern comes first and is always there, so each later one can bring its own
    // leading comma.
    std::string params = R"({"patterns":[{"urlPattern":"*","resourceType":"Document"})";
    for (const auto& [host, folder] : folders_) params += "," + BrowserPattern("https://" + host + "/*");
    for (const std::u16string& filter : filters_) params += "," + BrowserPattern(WideToUtf8(filter));
    return params + "]}";
}

}  // namespace quillory::chromium

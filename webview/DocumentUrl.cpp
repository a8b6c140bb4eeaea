#include "webview/DocumentUrl.h"

#include <algorithm>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "protocol/HostNames.h"

namespace quillory {

namespace {

constexpr std::u16string_view kDocumentUrlStart = u"https://d";
// Nine digits keep every label inside the id range and reject a tenth digit outright.
constexpr std::size_t kMaxIdDigits = 9;

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char16_t a, char16_t b) { return LowerCaseUnit(a) == LowerCaseUnit(b); });
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

// The label must be written exactly as DocumentHostName writes it: "d0" names no registration and
// "d012" is not the spelling of 12, so neither reaches one.
bool ParseDocumentUrl(std::u16string_view url, std::uint32_t& id, std::u16string& path)
{
    if (!StartsWithIgnoringCase(url, kDocumentUrlStart)) return false;

    std::size_t position = kDocumentUrlStart.size();
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (position < url.size() && digits < kMaxIdDigits && IsDigit(url[position])) {
        if (digits == 0 && url[position] == u'0') return false;
        value = value * 10 + static_cast<std::uint32_t>(url[position] - u'0');
        ++position;
        ++digits;
    }
    if (digits == 0) return false;

    const std::u16string hostEnd = Utf8ToWide(kDocumentHostSuffix) + u"/";
    const std::u16string_view rest = url.substr(position);
    if (!StartsWithIgnoringCase(rest, hostEnd)) return false;

    const std::u16string_view afterHost = rest.substr(hostEnd.size());
    id = value;
    path = afterHost.substr(0, afterHost.find_first_of(u"?#"));
    return true;
}

}  // namespace quillory

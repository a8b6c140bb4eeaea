#include "webview/DocumentUrl.h"

#include <algorithm>
#include <optional>

#include "documents/CaseMapping.h"
#include "documents/TextConversion.h"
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

std::optional<std::uint8_t> HexValue(char byte)
{
    if (byte >= '0' && byte <= '9') return static_cast<std::uint8_t>(byte - '0');
    if (byte >= 'a' && byte <= 'f') return static_cast<std::uint8_t>(byte - 'a' + 10);
    if (byte >= 'A' && byte <= 'F') return static_cast<std::uint8_t>(byte - 'A' + 10);
    return std::nullopt;
}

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

// Escapes are decoded as bytes and the result read as UTF-8, so that "%C3%A9" is one "é". A plus
// sign is a plus sign: this is a path, not a form.
bool DecodeUrlPath(std::u16string_view path, PathSyntax syntax, std::u16string& decoded)
{
    const std::string bytes = WideToUtf8(path);
    std::string decodedBytes;
    decodedBytes.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%' || i + 2 >= bytes.size()) {
            decodedBytes.push_back(bytes[i]);
            continue;
        }
        const auto high = HexValue(bytes[i + 1]);
        const auto low = HexValue(bytes[i + 2]);
        if (!high || !low) return false;
        decodedBytes.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
    }

    std::u16string wide = Utf8ToWide(decodedBytes);
    if (!decodedBytes.empty() && wide.empty()) return false;
    if (syntax == PathSyntax::Windows) std::replace(wide.begin(), wide.end(), u'/', u'\\');
    decoded = std::move(wide);
    return true;
}

}  // namespace quillory

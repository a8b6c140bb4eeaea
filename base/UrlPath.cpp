#include "base/UrlPath.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/TextConversion.h"

namespace quillory {

namespace {

std::optional<std::uint8_t> HexValue(char byte)
{
    if (byte >= '0' && byte <= '9') return static_cast<std::uint8_t>(byte - '0');
    if (byte >= 'a' && byte <= 'f') return static_cast<std::uint8_t>(byte - 'a' + 10);
    if (byte >= 'A' && byte <= 'F') return static_cast<std::uint8_t>(byte - 'A' + 10);
    return std::nullopt;
}

}  // namespace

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

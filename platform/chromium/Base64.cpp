/*
 * Encodes each three bytes as four characters, growing the output once and then writing through a
 * pointer that ends exactly at its new end.
 */
#include "platform/chromium/Base64.h"

#include <cstdint>

namespace quillory::chromium {

void AppendBase64(std::string& out, std::string_view bytes)
{
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t start = out.size();
    // This may move the string's storage, so the input must not be a view into it.
    out.resize(start + Base64Length(bytes.size()));
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{from[i]} << 16 | std::uint32_t{from[i + 1]} << 8 | from[i + 2];
        *to++ = kAlphabet[group >> 18 & 63];
        *to++ = kAlphabet[group >> 12 & 63];
        *to++ = kAlphabet[group >> 6 & 63];
        *to++ = kAlphabet[group & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return;
    // Missing bytes count as zero bits: the single byte "M" becomes "TQ==", and two bytes give
    // three characters and one "=".
    const std::uint32_t group = std::uint32_t{from[i]} << 16 | (left == 2 ? std::uint32_t{from[i + 1]} << 8 : 0);
    *to++ = kAlphabet[group >> 18 & 63];
    *to++ = kAlphabet[group >> 12 & 63];
    *to++ = left == 2 ? kAlphabet[group >> 6 & 63] : '=';
    *to = '=';
}

}  // namespace quillory::chromium

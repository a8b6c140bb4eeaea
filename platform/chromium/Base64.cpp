#include "platform/chromium/Base64.h"

#include <cstdint>

namespace quillory::chromium {

std::string Base64Encode(std::string_view bytes)
{
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byteAt = [&bytes](std::size_t index) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        encoded.push_back(kAlphabet[group >> 18 & 63]);
        encoded.push_back(kAlphabet[group >> 12 & 63]);
        encoded.push_back(kAlphabet[group >> 6 & 63]);
        encoded.push_back(kAlphabet[group & 63]);
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return encoded;
    const std::uint32_t group = byteAt(i) << 16 | (left == 2 ? byteAt(i + 1) << 8 : 0);
    encoded.push_back(kAlphabet[group >> 18 & 63]);
    encoded.push_back(kAlphabet[group >> 12 & 63]);
    encoded.push_back(left == 2 ? kAlphabet[group >> 6 & 63] : '=');
    encoded.push_back('=');
    return encoded;
}

}  // namespace quillory::chromium

/*
 * Checks UTF-8 strictly and decodes single sequences. Both entry points rely on DecodeAt, so they
 * agree on what is valid. IsValidUtf8 advances by whole sequences, with a short cut for ASCII, and
 * stops at the first bad one.
 */
#include "base/Utf8Validation.h"

#include <cstdint>
#include <cstring>

namespace quillory {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

bool NextEightAreAscii(const unsigned char* p)
{
    std::uint64_t word = 0;
    // Copying allows any alignment of `p`, and the mask tests the top bit of all eight bytes, so
    // byte order does not matter.
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// The sequence at `p`, with `left` bytes from there to the end: its length and value, or 0.
[[gnu::always_inline]] inline std::size_t DecodeAt(const unsigned char* p, std::size_t left, char32_t& value)
{
    const unsigned char lead = *p;
    if (lead < 0x80u) {
        value = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2, smallest = 0x80, value = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3, smallest = 0x800, value = lead & 0x0Fu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4, smallest = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    // Must precede the loop, which reads up to p[length - 1].
    if (left < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(p[k])) return 0;
        value = (value << 6) | (p[k] & 0x3Fu);
    }
    // Catches what the lead byte cannot show: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80
    // to 0x110000.
    if (value < smallest || (value >= 0xD800u && value <= 0xDFFFu) || value > 0x10FFFFu) return 0;
    return length;
}

}  // namespace

// `at` must be below bytes.size(), because the lead byte is read before the remaining length is
// checked.
std::size_t DecodeUtf8Sequence(std::string_view bytes, std::size_t at, char32_t& value)
{
    return DecodeAt(reinterpret_cast<const unsigned char*>(bytes.data()) + at, bytes.size() - at, value);
}

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Most documents are mostly ASCII: skip clean runs eight bytes at a time.
        while (end - p >= 8 && NextEightAreAscii(p)) p += 8;
        if (p == end) break;
        if (*p < 0x80u) {
            ++p;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = DecodeAt(p, static_cast<std::size_t>(end - p), value);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

}  // namespace quillory

/*
 * Converts text between UTF-8 and UTF-16, one scalar value at a time. Bytes are validated as a
 * whole before any are decoded, which lets DecodeValidUtf8 go without checks of its own, while
 * surrogates are judged one by one in NextScalar as they are read. Refused input and empty input
 * both give an empty string, so a caller that must tell them apart has to look at what it passed
 * in.
 */
#include "base/TextConversion.h"

#include <cstdint>

#include "base/Utf8Validation.h"

namespace quillory {

namespace {

constexpr std::size_t kMaxConvertedLength = 2'147'483'647;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Decodes the scalar value at bytes[i] of text already known to be valid; returns its length.
std::size_t DecodeValidUtf8(std::string_view bytes, std::size_t i, char32_t& value)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte alone gives the length, which holds only because validation has ruled out
    // stray continuation bytes and leads above 0xF4. For E2 82 AC the length is 3 and the masked
    // lead is 2; the two continuation bytes make it 130, then 8364, which is U+20AC.
    const std::size_t length = lead < 0x80u ? 1 : lead < 0xE0u ? 2 : lead < 0xF0u ? 3 : 4;
    constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    value = lead & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
    return length;
}

void AppendUtf16(std::u16string& out, char32_t value)
{
    if (value < 0x10000) {
        out.push_back(static_cast<char16_t>(value));
        return;
    }
    // What is left after the subtraction fits in 20 bits, ten for each surrogate. U+1F600 leaves
    // 0xF600, whose upper part 0x3D gives D83D and whose lower part 0x200 gives DE00.
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The scalar value at text[i], advancing i; an unpaired surrogate reads as U+FFFD.
char32_t NextScalar(std::u16string_view text, std::size_t& i)
{
    const char16_t unit = text[i++];
    // A high surrogate without its partner uses up one unit only, so the unit after it is still
    // read on its own and not lost.
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i])) {
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i++]} - 0xDC00);
    }
    return IsHighSurrogate(unit) || IsLowSurrogate(unit) ? char32_t{0xFFFD} : char32_t{unit};
}

}  // namespace

std::u16string Utf8ToWide(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kMaxConvertedLength || !IsValidUtf8(bytes)) return {};
    // Measure first, then convert into one allocation of the exact size: every lead byte is one
    // unit, a four-byte lead two.
    std::size_t units = 0;
    for (const char byte : bytes) {
        const auto unit = static_cast<unsigned char>(byte);
        if (!IsContinuation(unit)) units += unit >= 0xF0u ? 2 : 1;
    }
    std::u16string text;
    text.reserve(units);
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        i += DecodeValidUtf8(bytes, i, value);
        AppendUtf16(text, value);
    }
    return text;
}

std::string WideToUtf8(std::u16string_view text)
{
    if (text.empty() || text.size() > kMaxConvertedLength) return {};
    // Measure first, then convert into one allocation of the exact size.
    std::size_t length = 0;
    // Measuring goes through NextScalar just as writing does, so both passes agree on repaired
    // text: an unpaired surrogate counts as the three bytes of U+FFFD.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t value = NextScalar(text, i);
        length += value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    }
    std::string bytes;
    bytes.reserve(length);
    for (std::size_t i = 0; i < text.size();) AppendUtf8(bytes, NextScalar(text, i));
    return bytes;
}

}  // namespace quillory

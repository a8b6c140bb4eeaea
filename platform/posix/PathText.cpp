/*
 * Carries path bytes into wide text and back, with a byte outside valid UTF-8 held as one lone low
 * surrogate. Decoding finds such bytes one at a time; encoding cuts the text at them and converts
 * the runs between. Both directions must use the same base.
 */
#include "platform/posix/PathText.h"

#include "base/TextConversion.h"
#include "base/Utf8Validation.h"

namespace quillory::posix {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Length of the valid UTF-8 sequence at bytes[i], or 0.
std::size_t ValidSequenceLength(std::string_view bytes, std::size_t i)
{
    for (std::size_t length = 1; length <= 4 && i + length <= bytes.size(); ++length) {
        if (IsValidUtf8(bytes.substr(i, length))) return length;
    }
    return 0;
}

}  // namespace

std::u16string WideFromPathBytes(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) return Utf8ToWide(bytes);
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = ValidSequenceLength(bytes, i);
        if (length == 0) {
            // A byte below 0x80 is valid by itself, so only 0x80..0xFF get here: 0xFF becomes
            // U+DCFF.
            text.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        text.append(Utf8ToWide(bytes.substr(i, length)));
        i += length;
    }
    return text;
}

std::string PathBytesFromWide(std::u16string_view text)
{
    std::string bytes;
    std::size_t start = 0;
    // The extra round at i == size() writes out the last run.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A real pair is stepped over whole, since its low half can look like an escaped byte:
        // U+1F480 is D83D DC80.
        if (i < text.size() && IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        if (i < text.size() && !IsEscapedByte(text[i])) continue;
        bytes.append(WideToUtf8(text.substr(start, i - start)));
        if (i < text.size()) bytes.push_back(static_cast<char>(text[i] - kEscapeBase));
        start = i + 1;
    }
    return bytes;
}

}  // namespace quillory::posix

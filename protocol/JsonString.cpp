#include "protocol/JsonString.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillory {

namespace {

// The bytes that may need an escape: controls, the quote, the backslash, and E2, the lead byte of
// U+2028 and U+2029. Those two are valid in JSON but end a line in JavaScript, so a page that ever
// evaluates the text would break on them.
constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kLineSeparatorLead = 0xE2;
constexpr unsigned char kFirstPrintable = 0x20;

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Marks the high bit of each byte of the word that may need attention. A byte above a true mark
// can be marked falsely (a borrow runs upwards), but the lowest mark is always a true one, and a
// false mark only costs an exact look at that byte.
std::uint64_t AttentionMask(std::uint64_t word)
{
    const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    const std::uint64_t control = (word - kOnes * kFirstPrintable) & ~word & kHighBits;
    return control | zeroBytes(word ^ (kOnes * kQuote)) | zeroBytes(word ^ (kOnes * kBackslash)) |
           zeroBytes(word ^ (kOnes * kLineSeparatorLead));
}

// The offset of the lowest-addressed marked byte of a non-zero mask.
std::size_t FirstMarkedByte(std::uint64_t mask)
{
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

bool NeedsAttention(unsigned char byte)
{
    return byte < kFirstPrintable || byte == kQuote || byte == kBackslash || byte == kLineSeparatorLead;
}

// The index of the first byte at or after `from` that may need an escape, or `size`.
std::size_t NextCandidate(const char* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8(static_cast<char>(kQuote));
    const __m128i backslash = _mm_set1_epi8(static_cast<char>(kBackslash));
    const __m128i lead = _mm_set1_epi8(static_cast<char>(kLineSeparatorLead));
    const __m128i lastControl = _mm_set1_epi8(static_cast<char>(kFirstPrintable - 1));
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Unsigned "below 0x20": the minimum with 0x1F leaves exactly those bytes unchanged.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk);
        const __m128i marked =
            _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(chunk, quote)),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, backslash), _mm_cmpeq_epi8(chunk, lead)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(marked));
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        const std::uint64_t mask = AttentionMask(word);
        if (mask != 0) return i + FirstMarkedByte(mask);
    }
    for (; i < size; ++i) {
        if (NeedsAttention(static_cast<unsigned char>(data[i]))) return i;
    }
    return size;
}

// The escape for the byte at data[i], with the number of input bytes it stands for; empty when
// the byte needs none after all (an E2 that does not begin U+2028 or U+2029, or a false mark).
std::string_view EscapeAt(const char* data, std::size_t i, std::size_t size, std::size_t& consumed, char (&buffer)[6])
{
    static constexpr char kHex[] = "0123456789abcdef";
    consumed = 1;
    const auto byte = static_cast<unsigned char>(data[i]);
    switch (byte) {
    case kQuote: return "\\\"";
    case kBackslash: return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case kLineSeparatorLead:
        if (i + 2 < size && static_cast<unsigned char>(data[i + 1]) == 0x80) {
            const auto last = static_cast<unsigned char>(data[i + 2]);
            consumed = 3;
            if (last == 0xA8) return "\\u2028";
            if (last == 0xA9) return "\\u2029";
            consumed = 1;
        }
        return {};
    default:
        if (byte >= kFirstPrintable) return {};
        std::memcpy(buffer, "\\u00", 4);
        buffer[4] = kHex[byte >> 4];
        buffer[5] = kHex[byte & 0x0F];
        return {buffer, sizeof buffer};
    }
}

// Hands the escaped text to `emit` piece by piece. Clean runs are found a word (or a vector) at a
// time and handed over in one piece when an escape or the end interrupts them; documents are
// mostly clean, so most of the text moves in bulk. Every byte is read before any output that
// stands for it is emitted, so the output may overwrite the input behind the read position.
template <typename Emit>
void ForEachJsonPiece(std::string_view text, Emit emit)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    std::size_t i = NextCandidate(data, 0, size);
    while (i < size) {
        char buffer[6];
        std::size_t consumed = 1;
        const std::string_view escape = EscapeAt(data, i, size, consumed, buffer);
        if (!escape.empty()) {
            emit(data + runStart, i - runStart);
            emit(escape.data(), escape.size());
            runStart = i + consumed;
        }
        i = NextCandidate(data, i + consumed, size);
    }
    emit(data + runStart, size - runStart);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    ForEachJsonPiece(text, [&out](const char* piece, std::size_t size) { out.append(piece, size); });
}

std::size_t JsonStringLength(std::string_view text)
{
    std::size_t length = 0;
    ForEachJsonPiece(text, [&length](const char*, std::size_t size) { length += size; });
    return length;
}

char* WriteJsonString(std::string_view text, char* out)
{
    ForEachJsonPiece(text, [&out](const char* piece, std::size_t size) {
        std::memmove(out, piece, size);
        out += size;
    });
    return out;
}

}  // namespace quillory

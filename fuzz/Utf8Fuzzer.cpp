// Strict UTF-8 validation against a decoder written here from the table of well-formed byte
// sequences, one scalar value at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Utf8Validation.h"

namespace {

// The length of the well-formed sequence at `at`, or 0 when there is none.
std::size_t SequenceLength(const std::uint8_t* bytes, std::size_t size, std::size_t at)
{
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (size - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = bytes[at + i];
        if ((next & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

bool ReferenceIsValid(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = SequenceLength(bytes, size, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (quillory::IsValidUtf8(text) != ReferenceIsValid(data, size)) std::abort();
    return 0;
}

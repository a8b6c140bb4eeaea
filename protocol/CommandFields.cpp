/*
 * Splits a command's text into fields and strictly reads decimal numbers, without copying text or
 * keeping state.
 */
#include "protocol/CommandFields.h"

namespace quillory {

namespace {

// The sign counts too, leaving a negative number at most eleven digits.
constexpr std::size_t kMaxNumberUnits = 12;

}  // namespace

std::vector<std::u16string_view> SplitCommandFields(std::u16string_view text)
{
    std::vector<std::u16string_view> fields;
    std::size_t start = 0;
    for (std::size_t bar = text.find(u'|'); bar != std::u16string_view::npos; bar = text.find(u'|', start)) {
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // Reached even for empty text, so there is at least one field: "a|" gives "a" and "".
    fields.push_back(text.substr(start));
    return fields;
}

// Twelve units hold at most twelve digits, so the value always fits in 64 bits.
std::optional<std::int64_t> ParseCommandNumber(std::u16string_view text)
{
    if (text.empty() || text.size() > kMaxNumberUnits) return std::nullopt;
    const bool negative = text.front() == u'-';
    if (negative) text.remove_prefix(1);
    // A lone '-' stops here instead of reading as 0.
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t unit : text) {
        if (unit < u'0' || unit > u'9') return std::nullopt;
        value = value * 10 + (unit - u'0');
    }
    return negative ? -value : value;
}

}  // namespace quillory

/*
 * Maps case one UTF-16 unit at a time: ASCII letters by arithmetic, other units by binary search
 * in tables of ranges. Strings go through the same unit functions, so their length never changes.
 */
#include "base/CaseMapping.h"

#include <algorithm>
#include <iterator>

namespace quillory {

namespace {

// Units first..last (every `stride`-th one) map to unit + delta.
struct CaseRange {
    char16_t first;
    char16_t last;
    int stride;
    int delta;
};

#include "base/CaseTables.inc"

template <std::size_t N>
char16_t MapUnit(const CaseRange (&ranges)[N], char16_t unit)
{
    if (unit < 0x80) return unit;  // callers pass ASCII letters through their own fast paths
    // Finds the first range that starts after the unit, which leaves the one before it as the only
    // candidate. The tables must therefore be sorted by `first` and not overlap.
    const auto* range = std::upper_bound(std::begin(ranges), std::end(ranges), unit,
                                         [](char16_t u, const CaseRange& r) { return u < r.first; });
    if (range == std::begin(ranges)) return unit;
    --range;
    // In a range from 0x100 with stride 2 and delta 1, 0x102 becomes 0x103, but 0x103 falls
    // between steps and stays as it is.
    if (unit > range->last || (unit - range->first) % range->stride != 0) return unit;
    return static_cast<char16_t>(unit + range->delta);
}

}  // namespace

char16_t UpperCaseUnit(char16_t unit)
{
    if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 32);
    return MapUnit(kUpperCaseRanges, unit);
}

char16_t LowerCaseUnit(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 32);
    return MapUnit(kLowerCaseRanges, unit);
}

std::u16string UpperCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& unit : out) unit = UpperCaseUnit(unit);
    return out;
}

std::u16string LowerCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& unit : out) unit = LowerCaseUnit(unit);
    return out;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return x == y || UpperCaseUnit(x) == UpperCaseUnit(y);
           });
}

}  // namespace quillory

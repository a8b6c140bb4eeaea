/*
 * Writes text as JSON in two ways. The quoting functions turn raw text into a string literal,
 * escaping what JSON demands and passing other bytes through unchecked. AppendAsciiJson takes
 * finished JSON instead and rewrites only its characters past ASCII, leaving quotes and existing
 * escapes alone; in valid JSON such characters occur only inside strings, so the meaning stays the
 * same.
 */
#include "platform/chromium/JsonText.h"

#include "base/Utf8Validation.h"

namespace quillory::chromium {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnitEscape(std::string& out, char32_t unit)
{
    const char escape[] = {
        '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

}  // namespace

// Only what JSON requires is escaped; the receiver parses JSON, not script source, so U+2028 and
// U+2029 may stay as they are.
void AppendQuotedJsonString(std::string& out, std::string_view text)
{
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

std::string JsonString(std::string_view text)
{
    std::string out;
    AppendQuotedJsonString(out, text);
    return out;
}

void AppendAsciiJson(std::string& out, std::string_view json)
{
    out.reserve(out.size() + json.size() + json.size() / 4);
    std::size_t at = 0;
    while (at < json.size()) {
        const std::size_t run = at;
        while (at < json.size() && static_cast<unsigned char>(json[at]) < 0x80) ++at;
        out.append(json, run, at - run);
        if (at == json.size()) break;
        char32_t point = 0;
        const std::size_t length = DecodeUtf8Sequence(json, at, point);
        // An undecodable byte becomes one replacement character and decoding resumes at the next
        // byte, so the loop always advances.
        if (length == 0) {
            AppendUnitEscape(out, 0xFFFD);
            ++at;
            continue;
        }
        at += length;
        if (point > 0xFFFF) {
            point -= 0x10000;
            AppendUnitEscape(out, 0xD800 + (point >> 10));
            AppendUnitEscape(out, 0xDC00 + (point & 0x3FF));
        } else {
            AppendUnitEscape(out, point);
        }
    }
}

}  // namespace quillory::chromium

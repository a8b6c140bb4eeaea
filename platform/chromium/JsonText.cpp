#include "platform/chromium/JsonText.h"

namespace quillory::chromium {

// Only what JSON requires is escaped; the receiver parses JSON, not script source, so U+2028 and
// U+2029 may stay as they are.
void AppendQuotedJsonString(std::string& out, std::string_view text)
{
    constexpr char kHex[] = "0123456789abcdef";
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

}  // namespace quillory::chromium

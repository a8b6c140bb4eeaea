#include "webview/BrowserArguments.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::u16string_view kFixedArguments =
    u"--disable-background-networking --disable-component-update --disable-sync --no-first-run "
    u"--disk-cache-size=1048576 --media-cache-size=1048576 --disable-gpu --disable-software-rasterizer "
    u"--enable-features=NetworkServiceInProcess2";
constexpr std::u16string_view kRemoteDebuggingSwitches = u" --remote-allow-origins=* --remote-debugging-port=";
constexpr std::size_t kMaxPortDigits = 5;

// Only ASCII digits get onto the command line, so the variable cannot add switches of its own.
// The value is taken as it stands, without a range check: tests choose their own ports.
bool IsPortText(std::u16string_view text)
{
    return !text.empty() && text.size() <= kMaxPortDigits &&
           std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit >= u'0' && unit <= u'9'; });
}

void AppendHexByte(std::u16string& text, std::uint8_t byte)
{
    constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
}

}  // namespace

std::u16string BrowserArguments(const Environment& environment)
{
    std::u16string arguments(kFixedArguments);
    const auto port = environment.Get(kTestDevToolsPortVariable);
    if (port && IsPortText(*port)) arguments.append(kRemoteDebuggingSwitches).append(*port);
    return arguments;
}

std::u16string DefaultBackgroundValue(Colour colour)
{
    std::u16string value = u"FF";
    AppendHexByte(value, colour.red);
    AppendHexByte(value, colour.green);
    AppendHexByte(value, colour.blue);
    return value;
}

}  // namespace quillory

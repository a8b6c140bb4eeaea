#pragma once

#include <string>

#include "platform/Environment.h"
#include "platform/WebView.h"

namespace quillory {

inline constexpr std::u16string_view kTestDevToolsPortVariable = u"QUILLORY_TEST_DEVTOOLS_PORT";
inline constexpr std::u16string_view kDefaultBackgroundVariable = u"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

// The fixed arguments the browser runtime starts with, plus the remote-debugging switches when the
// test port variable holds one to five ASCII digits.
std::u16string BrowserArguments(const Environment& environment);

// "FF" and the red, green and blue bytes as uppercase hexadecimal: "FFFAF9F7".
std::u16string DefaultBackgroundValue(Colour colour);

}  // namespace quillory

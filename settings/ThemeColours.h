#pragma once

#include "platform/WebView.h"
#include "state/SettingValues.h"

namespace quillory {

// The one colour table for the window background, the view's default background and the view's
// start-up background, by effective theme; always opaque.
Colour ThemeBackgroundColor(Theme effectiveTheme);

}  // namespace quillory

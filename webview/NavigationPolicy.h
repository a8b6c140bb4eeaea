#pragma once

#include <string_view>

#include "platform/WebView.h"

namespace quillory {

// The view shows the reader page and nothing else: top-level navigation stays under the
// application host (or about:blank), and no window, permission or download is ever granted.
bool IsAllowedNavigation(std::u16string_view uri);

// The blank page is where a fresh view starts. Once the view has been sent to the reader page,
// going there can only be the page's own doing, and would leave the window empty for good: such a
// navigation is cancelled too.
void HandleNavigationStarting(NavigationStartingArgs& args, bool readerPageRequested);
void HandleNewWindowRequested(NewWindowRequestedArgs& args);
void HandlePermissionRequested(PermissionRequestedArgs& args);
void HandleDownloadStarting(DownloadStartingArgs& args);

}  // namespace quillory

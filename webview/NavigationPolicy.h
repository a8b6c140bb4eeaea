#pragma once

#include <string_view>

#include "platform/WebView.h"

namespace quillory {

// The view shows the reader page and nothing else: top-level navigation stays under the
// application host (or about:blank), and no window, permission or download is ever granted.
bool IsAllowedNavigation(std::u16string_view uri);

void HandleNavigationStarting(NavigationStartingArgs& args);
void HandleNewWindowRequested(NewWindowRequestedArgs& args);
void HandlePermissionRequested(PermissionRequestedArgs& args);
void HandleDownloadStarting(DownloadStartingArgs& args);

}  // namespace quillory

#pragma once

#include "platform/WebView.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The options object handed to the loader: the browser arguments and tracking prevention as the
// core chose them; every other option keeps the SDK's default, the target browser version being
// the one this SDK names.
ComPtr<ICoreWebView2EnvironmentOptions> MakeEnvironmentOptions(const WebViewEnvironmentOptions& options);

}  // namespace quillory::webview2

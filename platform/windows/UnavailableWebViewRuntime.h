#pragma once

#include "platform/WebView.h"

namespace quillory::windows_platform {

// The web view of a program built without the WebView2 SDK: every environment request fails, so
// the program starts, says that it cannot show pages, and keeps its window open and empty.
class UnavailableWebViewRuntime final : public WebViewRuntime {
public:
    HResult CreateEnvironment(std::u16string_view, const WebViewEnvironmentOptions&, EnvironmentCreated) override
    {
        return kFail;
    }
};

}  // namespace quillory::windows_platform

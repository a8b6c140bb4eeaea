#pragma once

#include <functional>
#include <string>

#include "platform/WebView.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The loader's entry point, less the browser folder, which is always the installed runtime's.
using CreateEnvironmentFunction =
    std::function<HRESULT(PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed)>;

// The installed WebView2 runtime, reached through WebView2Loader.dll. The loader is loaded when
// the first environment is asked for, so that a missing loader is a failed request the core
// reports like a missing runtime, not a program that cannot start.
class WebView2Runtime final : public WebViewRuntime {
public:
    // The loader beside the executable.
    WebView2Runtime();
    explicit WebView2Runtime(std::wstring loaderPath);
    // Environments made by the given function in place of the loader's.
    explicit WebView2Runtime(CreateEnvironmentFunction create);
    WebView2Runtime(const WebView2Runtime&) = delete;
    WebView2Runtime& operator=(const WebView2Runtime&) = delete;

    HResult CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                              EnvironmentCreated completed) override;

private:
    HRESULT LoadLoader();

    std::wstring loaderPath_;
    HMODULE loader_ = nullptr;
    CreateEnvironmentFunction create_;
};

}  // namespace quillory::webview2

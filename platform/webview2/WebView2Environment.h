#pragma once

#include "platform/WebView.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// A runtime environment: it makes the controller inside the main window and the responses the
// core gives to resource requests.
class WebView2Environment final : public WebViewEnvironment {
public:
    explicit WebView2Environment(ComPtr<ICoreWebView2Environment> environment);

    HResult CreateController(Window& parent, ControllerCreated completed) override;
    std::shared_ptr<WebResourceResponse> CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                   std::int32_t status, std::u16string_view reason,
                                                                   std::u16string_view headers) override;

private:
    ComPtr<ICoreWebView2Environment> environment_;
};

// A response the environment made, as the view's resource requests take it.
class WebView2ResourceResponse final : public WebResourceResponse {
public:
    explicit WebView2ResourceResponse(ComPtr<ICoreWebView2WebResourceResponse> response)
        : response_(std::move(response))
    {
    }
    ICoreWebView2WebResourceResponse* Get() const { return response_.Get(); }

private:
    ComPtr<ICoreWebView2WebResourceResponse> response_;
};

}  // namespace quillory::webview2

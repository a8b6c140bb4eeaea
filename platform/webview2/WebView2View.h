#pragma once

#include <memory>
#include <string>

#include "platform/WebView.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

class WebView2Settings;

// The view of a controller. Its later groups are there when the runtime offers their interfaces.
// Handlers are registered for the life of the view: their tokens are not kept, and the runtime
// holds the only reference to each handler object.
class WebView2View final : public WebView, public WebView3, public WebView4, public WebView19 {
public:
    explicit WebView2View(ComPtr<ICoreWebView2> view);
    ~WebView2View() override;

    WebViewSettings* Settings() override;
    HResult Navigate(std::u16string_view uri) override;
    void PostWebMessageAsJson(std::string_view json) override;
    void PostOwnedWebMessageAsJson(HtmlBuffer json) override;

    void AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> handler) override;
    void AddNavigationStarting(WebViewHandler<NavigationStartingArgs> handler) override;
    void AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> handler) override;
    void AddPermissionRequested(WebViewHandler<PermissionRequestedArgs> handler) override;
    void AddWebResourceRequestedFilter(std::u16string_view uriPattern) override;
    void AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> handler) override;
    void AddProcessFailed(WebViewHandler<ProcessFailedArgs> handler) override;
    void CollectGarbage() override;

    WebView3* View3() override { return view3_ ? this : nullptr; }
    WebView4* View4() override { return view4_ ? this : nullptr; }
    WebView19* View19() override { return view19_ ? this : nullptr; }

    void SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder) override;
    void TrySuspend() override;
    void AddDownloadStarting(WebViewHandler<DownloadStartingArgs> handler) override;
    void SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level) override;

private:
    void Post(const std::u16string& json);

    ComPtr<ICoreWebView2> view_;
    ComPtr<ICoreWebView2_3> view3_;
    ComPtr<ICoreWebView2_4> view4_;
    ComPtr<ICoreWebView2_19> view19_;
    std::unique_ptr<WebView2Settings> settings_;
};

}  // namespace quillory::webview2

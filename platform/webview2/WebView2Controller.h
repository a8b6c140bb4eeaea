#pragma once

#include "platform/WebView.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The controller that places the view in the main window; the background colour is there when
// the runtime offers the controller's second interface.
class WebView2Controller final : public WebViewController, public WebViewController2 {
public:
    explicit WebView2Controller(ComPtr<ICoreWebView2Controller> controller);

    std::shared_ptr<WebView> GetWebView() override;
    void SetBounds(ViewBounds bounds) override;
    void SetIsVisible(bool visible) override;
    void SetZoomFactor(double factor) override;
    void Close() override;
    void MoveFocus() override;
    void NotifyParentWindowPositionChanged() override;
    WebViewController2* Controller2() override { return controller2_ ? this : nullptr; }

    void SetDefaultBackgroundColor(Colour colour) override;

private:
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2Controller2> controller2_;
};

}  // namespace quillory::webview2

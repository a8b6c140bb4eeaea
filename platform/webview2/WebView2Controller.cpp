/*
 * Wraps the runtime's controller so that the core can place, show, zoom, focus and close the view.
 * Calls go straight to the COM object, while the background colour needs the second interface,
 * queried once at construction.
 */
#include "platform/webview2/WebView2Controller.h"

#include <utility>

#include "platform/webview2/InterfaceIds.h"
#include "platform/webview2/WebView2View.h"

namespace quillory::webview2 {

WebView2Controller::WebView2Controller(ComPtr<ICoreWebView2Controller> controller)
    : controller_(std::move(controller)), controller2_(controller_.As<ICoreWebView2Controller2>())
{
}

std::shared_ptr<WebView> WebView2Controller::GetWebView()
{
    ComPtr<ICoreWebView2> view;
    // Success without a view counts as failure too. Each successful call builds a new wrapper.
    if (FAILED(controller_->get_CoreWebView2(view.Put())) || !view) return nullptr;
    return std::make_shared<WebView2View>(std::move(view));
}

void WebView2Controller::SetBounds(ViewBounds bounds)
{
    // RECT holds edges, not sizes: x 10 with width 300 gives right 310.
    const RECT rectangle{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
    controller_->put_Bounds(rectangle);
}

void WebView2Controller::SetIsVisible(bool visible) { controller_->put_IsVisible(visible ? TRUE : FALSE); }

void WebView2Controller::SetZoomFactor(double factor) { controller_->put_ZoomFactor(factor); }

void WebView2Controller::Close() { controller_->Close(); }

void WebView2Controller::MoveFocus() { controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

void WebView2Controller::NotifyParentWindowPositionChanged() { controller_->NotifyParentWindowPositionChanged(); }

void WebView2Controller::SetDefaultBackgroundColor(Colour colour)
{
    if (!controller2_) return;
    // The SDK's structure lists alpha first, so the order of these values matters.
    controller2_->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{colour.alpha, colour.red, colour.green, colour.blue});
}

}  // namespace quillory::webview2

/*
 * Forwards the core's switches to the runtime's settings object, one put_ call per setter. The
 * later interfaces are queried once, at construction, and a runtime that lacks one leaves that
 * pointer empty. Base setters rely on settings_ being present, which WebView2View::Settings checks
 * before building this object; the later setters test their own interface first.
 */
#include "platform/webview2/WebView2Settings.h"

#include <utility>

#include "platform/webview2/InterfaceIds.h"

namespace quillory::webview2 {

namespace {

// The SDK takes the Windows BOOL, which is an int, so the conversion is spelled out.
BOOL ToBool(bool value) { return value ? TRUE : FALSE; }

}  // namespace

// The parameter is moved from first, so the queries must go through the member settings_.
WebView2Settings::WebView2Settings(ComPtr<ICoreWebView2Settings> settings)
    : settings_(std::move(settings)),
      settings3_(settings_.As<ICoreWebView2Settings3>()),
      settings4_(settings_.As<ICoreWebView2Settings4>()),
      settings8_(settings_.As<ICoreWebView2Settings8>())
{
}

void WebView2Settings::SetIsScriptEnabled(bool enabled) { settings_->put_IsScriptEnabled(ToBool(enabled)); }

void WebView2Settings::SetIsWebMessageEnabled(bool enabled) { settings_->put_IsWebMessageEnabled(ToBool(enabled)); }

void WebView2Settings::SetAreDefaultScriptDialogsEnabled(bool enabled)
{
    settings_->put_AreDefaultScriptDialogsEnabled(ToBool(enabled));
}

void WebView2Settings::SetIsStatusBarEnabled(bool enabled) { settings_->put_IsStatusBarEnabled(ToBool(enabled)); }

void WebView2Settings::SetAreDevToolsEnabled(bool enabled) { settings_->put_AreDevToolsEnabled(ToBool(enabled)); }

void WebView2Settings::SetAreDefaultContextMenusEnabled(bool enabled)
{
    settings_->put_AreDefaultContextMenusEnabled(ToBool(enabled));
}

void WebView2Settings::SetIsZoomControlEnabled(bool enabled) { settings_->put_IsZoomControlEnabled(ToBool(enabled)); }

void WebView2Settings::SetIsBuiltInErrorPageEnabled(bool enabled)
{
    settings_->put_IsBuiltInErrorPageEnabled(ToBool(enabled));
}

void WebView2Settings::SetAreBrowserAcceleratorKeysEnabled(bool enabled)
{
    if (settings3_) settings3_->put_AreBrowserAcceleratorKeysEnabled(ToBool(enabled));
}

// Password saving and general autofill share one interface, so both can be set or neither.
void WebView2Settings::SetIsPasswordAutosaveEnabled(bool enabled)
{
    if (settings4_) settings4_->put_IsPasswordAutosaveEnabled(ToBool(enabled));
}

void WebView2Settings::SetIsGeneralAutofillEnabled(bool enabled)
{
    if (settings4_) settings4_->put_IsGeneralAutofillEnabled(ToBool(enabled));
}

void WebView2Settings::SetIsReputationCheckingRequired(bool required)
{
    // Tested on its own: the presence of an earlier group does not prove this one.
    if (settings8_) settings8_->put_IsReputationCheckingRequired(ToBool(required));
}

}  // namespace quillory::webview2

/*
 * Declares one object that serves the base settings and the later groups together, by implementing
 * a core interface for each. Callers reach a later group through Settings3, Settings4 or
 * Settings8, which return this same object or null, depending on whether the matching COM
 * interface was found. No method reassigns those pointers, so the answer stays the same for the
 * object's life.
 */
#pragma once

#include "platform/WebView.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// A view's settings; each later group is there when the runtime offers its interface.
class WebView2Settings final : public WebViewSettings,
                               public WebViewSettings3,
                               public WebViewSettings4,
                               public WebViewSettings8 {
public:
    explicit WebView2Settings(ComPtr<ICoreWebView2Settings> settings);

    void SetIsScriptEnabled(bool enabled) override;
    void SetIsWebMessageEnabled(bool enabled) override;
    void SetAreDefaultScriptDialogsEnabled(bool enabled) override;
    void SetIsStatusBarEnabled(bool enabled) override;
    void SetAreDevToolsEnabled(bool enabled) override;
    void SetAreDefaultContextMenusEnabled(bool enabled) override;
    void SetIsZoomControlEnabled(bool enabled) override;
    void SetIsBuiltInErrorPageEnabled(bool enabled) override;

    // The result is borrowed: it is this object seen through another base, and is valid only while
    // the object lives.
    WebViewSettings3* Settings3() override { return settings3_ ? this : nullptr; }
    WebViewSettings4* Settings4() override { return settings4_ ? this : nullptr; }
    WebViewSettings8* Settings8() override { return settings8_ ? this : nullptr; }

    void SetAreBrowserAcceleratorKeysEnabled(bool enabled) override;
    void SetIsPasswordAutosaveEnabled(bool enabled) override;
    void SetIsGeneralAutofillEnabled(bool enabled) override;
    void SetIsReputationCheckingRequired(bool required) override;

private:
    // Must stay declared first: members are initialised in declaration order, and the pointers
    // below are queried from this one.
    ComPtr<ICoreWebView2Settings> settings_;
    ComPtr<ICoreWebView2Settings3> settings3_;
    ComPtr<ICoreWebView2Settings4> settings4_;
    ComPtr<ICoreWebView2Settings8> settings8_;
};

}  // namespace quillory::webview2

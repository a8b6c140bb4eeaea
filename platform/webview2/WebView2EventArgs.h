/*
 * Thin adapters that let the core's handlers read an event and answer it without touching the
 * SDK's types. Each keeps a reference to the runtime's arguments and no copy of their content, so
 * getters ask the runtime on every call and verdicts such as Cancel or Deny go straight to it.
 * EventHandler in WebView2View.cpp builds the wrapper as a local around one handler call, after
 * ruling out null arguments.
 */
#pragma once

#include "platform/WebView.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The core's view of each event's arguments, alive only while the event is being handled.

class WebView2WebMessageReceivedArgs final : public WebMessageReceivedArgs {
public:
    explicit WebView2WebMessageReceivedArgs(ICoreWebView2WebMessageReceivedEventArgs& args) : args_(args) {}
    // On false, for a message that is no string or is longer than kMaxUnits, the parameter keeps
    // its earlier value.
    bool TryGetWebMessageAsString(std::u16string& message) const override;

private:
    // A plain reference adds no COM count, so it cannot keep the arguments alive.
    ICoreWebView2WebMessageReceivedEventArgs& args_;
};

class WebView2NavigationStartingArgs final : public NavigationStartingArgs {
public:
    explicit WebView2NavigationStartingArgs(ICoreWebView2NavigationStartingEventArgs& args) : args_(args) {}
    std::u16string Uri() const override;
    void Cancel() override;

private:
    ICoreWebView2NavigationStartingEventArgs& args_;
};

class WebView2NewWindowRequestedArgs final : public NewWindowRequestedArgs {
public:
    explicit WebView2NewWindowRequestedArgs(ICoreWebView2NewWindowRequestedEventArgs& args) : args_(args) {}
    void SetHandled() override;

private:
    ICoreWebView2NewWindowRequestedEventArgs& args_;
};

class WebView2PermissionRequestedArgs final : public PermissionRequestedArgs {
public:
    explicit WebView2PermissionRequestedArgs(ICoreWebView2PermissionRequestedEventArgs& args) : args_(args) {}
    void Deny() override;

private:
    ICoreWebView2PermissionRequestedEventArgs& args_;
};

class WebView2DownloadStartingArgs final : public DownloadStartingArgs {
public:
    explicit WebView2DownloadStartingArgs(ICoreWebView2DownloadStartingEventArgs& args) : args_(args) {}
    void Cancel() override;

private:
    ICoreWebView2DownloadStartingEventArgs& args_;
};

class WebView2ProcessFailedArgs final : public ProcessFailedArgs {
public:
    explicit WebView2ProcessFailedArgs(ICoreWebView2ProcessFailedEventArgs& args) : args_(args) {}
    ProcessFailedKind Kind() const override;

private:
    ICoreWebView2ProcessFailedEventArgs& args_;
};

class WebView2WebResourceRequestedArgs final : public WebResourceRequestedArgs {
public:
    explicit WebView2WebResourceRequestedArgs(ICoreWebView2WebResourceRequestedEventArgs& args) : args_(args) {}
    std::u16string Uri() const override;
    std::u16string Method() const override;
    // A null response, or one of another class, is ignored and leaves the request unanswered by
    // this call.
    void SetResponse(std::shared_ptr<WebResourceResponse> response) override;

private:
    ICoreWebView2WebResourceRequestedEventArgs& args_;
};

}  // namespace quillory::webview2

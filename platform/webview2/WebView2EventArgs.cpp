#include "platform/webview2/WebView2EventArgs.h"

#include "platform/webview2/ComPtr.h"
#include "platform/webview2/TaskMemText.h"
#include "platform/webview2/WebView2Environment.h"

namespace quillory::webview2 {

// A message that is not a string fails here; the runtime may hand back memory even then.
bool WebView2WebMessageReceivedArgs::TryGetWebMessageAsString(std::u16string& message) const
{
    TaskMemText text;
    if (FAILED(args_.TryGetWebMessageAsString(text.Put())) || text.Empty() || text.LongerThan(kMaxUnits)) {
        return false;
    }
    message = text.Text();
    return true;
}

std::u16string WebView2NavigationStartingArgs::Uri() const
{
    TaskMemText uri;
    if (FAILED(args_.get_Uri(uri.Put()))) return std::u16string();
    return uri.Text();
}

void WebView2NavigationStartingArgs::Cancel() { args_.put_Cancel(TRUE); }

void WebView2NewWindowRequestedArgs::SetHandled() { args_.put_Handled(TRUE); }

void WebView2PermissionRequestedArgs::Deny() { args_.put_State(COREWEBVIEW2_PERMISSION_STATE_DENY); }

void WebView2DownloadStartingArgs::Cancel() { args_.put_Cancel(TRUE); }

// A kind that cannot be read counts among the kinds the core leaves alone.
ProcessFailedKind WebView2ProcessFailedArgs::Kind() const
{
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args_.get_ProcessFailedKind(&kind))) return ProcessFailedKind::Other;
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return ProcessFailedKind::BrowserProcessExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: return ProcessFailedKind::RenderProcessExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return ProcessFailedKind::RenderProcessUnresponsive;
    default: return ProcessFailedKind::Other;
    }
}

namespace {

// An unreadable request reads as empty text: the core refuses an empty method and URI.
std::u16string RequestText(ICoreWebView2WebResourceRequestedEventArgs& args,
                           HRESULT (STDMETHODCALLTYPE ICoreWebView2WebResourceRequest::*get)(LPWSTR*))
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args.get_Request(request.Put())) || !request) return std::u16string();
    TaskMemText text;
    if (FAILED(((*request.Get()).*get)(text.Put()))) return std::u16string();
    return text.Text();
}

}  // namespace

std::u16string WebView2WebResourceRequestedArgs::Uri() const
{
    return RequestText(args_, &ICoreWebView2WebResourceRequest::get_Uri);
}

std::u16string WebView2WebResourceRequestedArgs::Method() const
{
    return RequestText(args_, &ICoreWebView2WebResourceRequest::get_Method);
}

// Only responses this adapter's environment made can be handed to the runtime.
void WebView2WebResourceRequestedArgs::SetResponse(std::shared_ptr<WebResourceResponse> response)
{
    const auto* made = dynamic_cast<const WebView2ResourceResponse*>(response.get());
    if (made != nullptr) args_.put_Response(made->Get());
}

}  // namespace quillory::webview2

#include "platform/webview2/WebView2View.h"

#include <string>
#include <utility>

#include "base/TextConversion.h"
#include "platform/webview2/ComCallback.h"
#include "platform/webview2/SystemText.h"
#include "platform/webview2/WebView2EventArgs.h"
#include "platform/webview2/WebView2Settings.h"

namespace quillory::webview2 {

namespace {

// A handler object that shows the runtime's arguments to the core's handler as the core's own
// kind. It holds nothing of the view, so the runtime's reference to it makes no cycle.
template <typename HandlerInterface, typename Wrapper, typename CoreArgs>
ComPtr<HandlerInterface> EventHandler(WebViewHandler<CoreArgs> handler)
{
    return MakeCallback<HandlerInterface>([handler = std::move(handler)](ICoreWebView2*, auto* args) {
        if (args == nullptr) return S_OK;
        Wrapper wrapped(*args);
        handler(wrapped);
        return S_OK;
    });
}

template <typename Register, typename Handler>
void AddHandler(Register&& add, const ComPtr<Handler>& handler)
{
    EventRegistrationToken token{};
    add(handler.Get(), &token);
}

}  // namespace

WebView2View::WebView2View(ComPtr<ICoreWebView2> view)
    : view_(std::move(view)),
      view3_(view_.As<ICoreWebView2_3>()),
      view4_(view_.As<ICoreWebView2_4>()),
      view19_(view_.As<ICoreWebView2_19>())
{
}

WebView2View::~WebView2View() = default;

WebViewSettings* WebView2View::Settings()
{
    if (settings_ == nullptr) {
        ComPtr<ICoreWebView2Settings> settings;
        if (FAILED(view_->get_Settings(settings.Put())) || !settings) return nullptr;
        settings_ = std::make_unique<WebView2Settings>(std::move(settings));
    }
    return settings_.get();
}

HResult WebView2View::Navigate(std::u16string_view uri)
{
    if (HoldsNul(uri)) return E_INVALIDARG;
    const std::wstring systemUri = ToSystemText(uri);
    return view_->Navigate(systemUri.c_str());
}

// Text that is not valid UTF-8 is not posted: the page would receive something else than what
// was sent.
void WebView2View::PostWebMessageAsJson(std::string_view json) { Post(Utf8ToWide(json)); }

// A document's message can be tens of megabytes: its UTF-8 form goes before the wide one is posted.
void WebView2View::PostOwnedWebMessageAsJson(HtmlBuffer json)
{
    std::u16string wide = Utf8ToWide(json.view());
    json.Release();
    Post(wide);
}

// The message is handed over in place: wchar_t and char16_t spell the same UTF-16 units here, and a
// copy of a message of tens of megabytes would only double its peak.
void WebView2View::Post(const std::u16string& json)
{
    if (json.empty()) return;
    view_->PostWebMessageAsJson(reinterpret_cast<const wchar_t*>(json.c_str()));
}

void WebView2View::AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> handler)
{
    AddHandler(
        [this](auto* object, auto* token) { return view_->add_WebMessageReceived(object, token); },
        EventHandler<ICoreWebView2WebMessageReceivedEventHandler, WebView2WebMessageReceivedArgs>(std::move(handler)));
}

void WebView2View::AddNavigationStarting(WebViewHandler<NavigationStartingArgs> handler)
{
    AddHandler(
        [this](auto* object, auto* token) { return view_->add_NavigationStarting(object, token); },
        EventHandler<ICoreWebView2NavigationStartingEventHandler, WebView2NavigationStartingArgs>(std::move(handler)));
}

void WebView2View::AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> handler)
{
    AddHandler(
        [this](auto* object, auto* token) { return view_->add_NewWindowRequested(object, token); },
        EventHandler<ICoreWebView2NewWindowRequestedEventHandler, WebView2NewWindowRequestedArgs>(std::move(handler)));
}

void WebView2View::AddPermissionRequested(WebViewHandler<PermissionRequestedArgs> handler)
{
    AddHandler([this](auto* object, auto* token) { return view_->add_PermissionRequested(object, token); },
               EventHandler<ICoreWebView2PermissionRequestedEventHandler, WebView2PermissionRequestedArgs>(
                   std::move(handler)));
}

// Requests of every kind of resource reach the handler: pictures, but also whatever else a page
// of the document host might ask for, which the core then refuses.
void WebView2View::AddWebResourceRequestedFilter(std::u16string_view uriPattern)
{
    if (HoldsNul(uriPattern)) return;
    const std::wstring pattern = ToSystemText(uriPattern);
    view_->AddWebResourceRequestedFilter(pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

void WebView2View::AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> handler)
{
    AddHandler([this](auto* object, auto* token) { return view_->add_WebResourceRequested(object, token); },
               EventHandler<ICoreWebView2WebResourceRequestedEventHandler, WebView2WebResourceRequestedArgs>(
                   std::move(handler)));
}

void WebView2View::AddProcessFailed(WebViewHandler<ProcessFailedArgs> handler)
{
    AddHandler([this](auto* object, auto* token) { return view_->add_ProcessFailed(object, token); },
               EventHandler<ICoreWebView2ProcessFailedEventHandler, WebView2ProcessFailedArgs>(std::move(handler)));
}

// The assets may not be read by pages of other origins (a document host), hence deny-CORS.
void WebView2View::SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder)
{
    if (!view3_ || HoldsNul(host) || HoldsNul(folder)) return;
    const std::wstring systemHost = ToSystemText(host);
    const std::wstring systemFolder = ToSystemText(folder);
    view3_->SetVirtualHostNameToFolderMapping(systemHost.c_str(), systemFolder.c_str(),
                                              COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS);
}

// The runtime's own DevTools method, which answers once the collection is over; the answer holds
// nothing of use.
void WebView2View::CollectGarbage()
{
    view_->CallDevToolsProtocolMethod(
        L"HeapProfiler.collectGarbage", L"{}",
        MakeCallback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>([](HRESULT, LPCWSTR) {
            return S_OK;
        }).Get());
}

// Whether the view did suspend does not matter: it resumes when it is made visible again.
void WebView2View::TrySuspend()
{
    if (!view3_) return;
    view3_->TrySuspend(MakeCallback<ICoreWebView2TrySuspendCompletedHandler>([](HRESULT, BOOL) { return S_OK; }).Get());
}

void WebView2View::AddDownloadStarting(WebViewHandler<DownloadStartingArgs> handler)
{
    if (!view4_) return;
    AddHandler(
        [this](auto* object, auto* token) { return view4_->add_DownloadStarting(object, token); },
        EventHandler<ICoreWebView2DownloadStartingEventHandler, WebView2DownloadStartingArgs>(std::move(handler)));
}

void WebView2View::SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level)
{
    if (!view19_) return;
    view19_->put_MemoryUsageTargetLevel(level == MemoryUsageTargetLevel::Low
                                            ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW
                                            : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
}

}  // namespace quillory::webview2

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "platform/chromium/UrlParts.h"
#include "platform/chromium/ViewHosts.h"

namespace quillory::chromium {

// The reader's view over the browser's one page target: controller, view, its optional groups and
// settings in one object, since on this platform they live and die together. Every event and
// completion arrives from the loop through the browser's channel; anything that arrives for a view
// that is closed, or for a page context that is gone, is dropped.
class ChromiumWebView final : public WebViewController,
                              public WebView,
                              public WebView3,
                              public WebView4,
                              public WebView19,
                              public WebViewSettings,
                              public std::enable_shared_from_this<ChromiumWebView> {
public:
    enum class State { Starting, Ready, Failed, Closed };

    // A page that has not answered for this long is reported as unresponsive.
    static constexpr std::chrono::milliseconds kUnresponsiveAfter{10'000};

    ChromiumWebView(std::shared_ptr<ChromiumBrowser> browser, FileSystem& files);
    ChromiumWebView(const ChromiumWebView&) = delete;
    ChromiumWebView& operator=(const ChromiumWebView&) = delete;
    ~ChromiumWebView() override;

    // Attaches to the page target and prepares it; `completed` runs from the loop when it is ready
    // for Navigate, or with a failure.
    void Start(ControllerCreated completed, std::chrono::milliseconds timeout);

    State CurrentState() const { return state_; }
    // The page target, which is also the main frame; empty until started.
    const std::string& TargetId() const { return targetId_; }
    // For the window services of this platform, which speak to the same browser.
    ChromiumBrowser& Browser() { return *browser_; }
    // The origin of the page the view was last sent to; empty before the first navigation.
    std::string ReaderOrigin() const { return Origin(reader_); }

    // The title the page must keep, whatever it writes itself (the window shows the page's title).
    void SetDocumentTitle(std::u16string_view title);
    // Puts `text` on the clipboard exactly, through a copy in the page: false when no page is there.
    // The copy happens before any message posted after this call.
    bool CopyTextToClipboard(std::u16string_view text);
    // Called instead of a browser failure when the browser ends after its page was closed (the user
    // closed the window).
    void SetPageClosedHandler(std::function<void()> handler) { onPageClosed_ = std::move(handler); }
    // Asks the page regularly whether it still answers; one that has not answered a question for
    // `after` is reported once as unresponsive, until it answers again. Started with the view.
    void WatchResponsiveness(std::chrono::milliseconds after);

    // WebViewController
    std::shared_ptr<WebView> GetWebView() override { return shared_from_this(); }
    void SetBounds(ViewBounds) override {}
    void SetIsVisible(bool visible) override;
    void SetZoomFactor(double) override {}
    void Close() override;
    // The window services bring the keyboard back to the page themselves, asking the page whether
    // it has it (FocusPageUnlessFocused); the browser places its own pop-ups.
    void MoveFocus() override {}
    void NotifyParentWindowPositionChanged() override {}

    // WebView
    WebViewSettings* Settings() override { return this; }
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
    WebView3* View3() override { return this; }
    WebView4* View4() override { return this; }
    WebView19* View19() override { return this; }

    // WebView3, WebView4, WebView19
    void SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder) override;
    // Called whenever the page becomes visible again (its window restored).
    void OnShown(std::function<void()> handler) { onShown_ = std::move(handler); }
    // Gives the page the keyboard focus unless it has it. `done` learns whether that is settled (the
    // page had the focus, or could not be asked). False, with nothing called, when the page cannot
    // be asked at all; `done` is not called either when the page goes without answering.
    bool FocusPageUnlessFocused(std::function<void(bool settled)> done);
    void TrySuspend() override;
    void AddDownloadStarting(WebViewHandler<DownloadStartingArgs> handler) override;
    // The browser has no target level: a low one collects the page's garbage once and drops its
    // caches, decoded pictures among them, as the system would ask it to when short of memory.
    void SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level) override;

    // WebViewSettings. The view's behaviour here is fixed to what the reader sets: scripts and
    // messages on, dialogs dismissed, no status bar or developer tools, browser keys and zoom
    // left to the page, no built-in error page. The values are accepted and have no further effect.
    void SetIsScriptEnabled(bool) override {}
    void SetIsWebMessageEnabled(bool) override {}
    void SetAreDefaultScriptDialogsEnabled(bool) override {}
    void SetIsStatusBarEnabled(bool) override {}
    void SetAreDevToolsEnabled(bool) override {}
    void SetAreDefaultContextMenusEnabled(bool) override {}
    void SetIsZoomControlEnabled(bool) override {}
    void SetIsBuiltInErrorPageEnabled(bool) override {}

private:
    // ChromiumStartup.cpp
    void Attach();
    void Prepare();
    void FinishStart(HResult result);
    void ListenToBrowser();
    void UpdateInterception();
    void DenyPermissions(const std::string& origin);

    // ChromiumHostMessages.cpp
    bool CanDeliver(std::string_view json) const;

    // ChromiumPageEvents.cpp
    bool IsReaderUrl(std::string_view url) const;
    void OnBindingCalled(const nlohmann::json& params);
    void OnContextCreated(const nlohmann::json& params);
    void OnFrameNavigated(const nlohmann::json& params);
    void OnAttachedToTarget(const nlohmann::json& params);
    void OnTargetCrashed(const nlohmann::json& params);
    void OnBrowserExit();
    void ForgetContext();
    void RaiseProcessFailed(ProcessFailedKind kind);
    void CheckResponsiveness();
    void ForgetPing();

    // ChromiumRequests.cpp
    void OnRequestPaused(const nlohmann::json& params);
    void ServeFromFolder(const std::string& requestId, std::u16string_view folder, const std::string& method,
                         const std::string& path);
    void ServeHostMessagePart(const std::string& requestId, const std::string& path);
    void ServeWaiting();
    void ServeFromHandlers(const std::string& requestId, const std::u16string& url, const std::string& method);
    void Fulfil(const std::string& requestId, int status, std::string_view headersJson, std::string_view body);
    void FulfilNotFound(const std::string& requestId);
    void FailRequest(const std::string& requestId, std::string_view reason);

    // ChromiumHostMessages.cpp
    void CallInPage(std::string_view functionDeclaration, std::string_view argumentJson,
                    DevToolsPipe::ReplyHandler onReply = {});
    bool SendAsFile(std::string_view json);
    void SendInParts(const std::shared_ptr<const HtmlBuffer>& json);
    void FinishCopy();

    // Sends on the page's session; 0 when the channel refused.
    std::uint64_t SendToPage(std::string_view method, std::string_view paramsJson,
                             DevToolsPipe::ReplyHandler onReply = {});
    bool IsCurrentSession(std::string_view sessionId) const;
    template <typename Member>
    void OnPageEvent(const char* method, Member member);

    std::shared_ptr<ChromiumBrowser> browser_;
    FileSystem& files_;
    State state_ = State::Starting;
    ControllerCreated started_;  // told once, when start-up ends either way
    LoopServices::TimerId startDeadline_ = 0;
    std::string targetId_;
    std::string sessionId_;
    std::int64_t contextId_ = 0;  // the main frame's default context; 0 while there is none
    std::u16string readerUrl_;    // the last page the view was sent to
    UrlParts reader_;             // the same, taken apart
    std::string deniedOrigin_;    // the last origin whose permissions were denied
    bool pageClosed_ = false;
    bool suspended_ = false;
    std::u16string title_;
    bool hasTitle_ = false;

    // The unresponsiveness watchdog: one question to the page at a time.
    LoopServices::TimerId watchdog_ = 0;
    std::chrono::milliseconds unresponsiveAfter_ = kUnresponsiveAfter;
    std::chrono::steady_clock::time_point pingSentAt_;
    bool pingWaiting_ = false;
    bool reportedUnresponsive_ = false;
    std::uint64_t pingGeneration_ = 0;  // a reply from before the page last changed counts for nothing

    ViewHosts hosts_;
    // A large message is fetched by the page in parts, each a slice of the one shared message; its
    // memory goes once every part has been served.
    struct HostMessagePart {
        std::shared_ptr<const HtmlBuffer> message;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::map<std::string, HostMessagePart> hostMessageParts_;  // path -> its slice, each served once
    // Requests for parts, answered one after another as the channel drains, so that no more than
    // about one part's command waits in memory at a time.
    std::deque<std::pair<std::string, HostMessagePart>> partRequests_;  // request id, part
    // Requests for the handlers (pictures of up to 64 MiB each), answered the same way, one at a
    // time: each response is read and sent whole, so however many pictures a document asks for,
    // only about one of them is in memory at once.
    struct HandlerRequest {
        std::string requestId;
        std::u16string url;
        std::string method;
    };
    std::deque<HandlerRequest> handlerRequests_;
    std::uint64_t nextHostMessagePart_ = 1;

    // Copies on their way to the clipboard, and the messages posted since, which wait for them.
    int copiesInFlight_ = 0;
    std::vector<std::string> messagesAfterCopy_;
    std::uint64_t copyGeneration_ = 0;  // a reply from before the page last changed counts for nothing

    std::vector<WebViewHandler<WebMessageReceivedArgs>> onWebMessage_;
    std::vector<WebViewHandler<NavigationStartingArgs>> onNavigationStarting_;
    std::vector<WebViewHandler<NewWindowRequestedArgs>> onNewWindow_;
    std::function<void()> onShown_;
    std::vector<WebViewHandler<WebResourceRequestedArgs>> onResourceRequested_;
    std::vector<WebViewHandler<ProcessFailedArgs>> onProcessFailed_;
    std::vector<WebViewHandler<DownloadStartingArgs>> onDownloadStarting_;
    std::function<void()> onPageClosed_;
};

}  // namespace quillory::chromium

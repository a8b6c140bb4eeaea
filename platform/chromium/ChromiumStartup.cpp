#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <utility>

#include "base/TextConversion.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/chromium/JsonText.h"
#include "platform/chromium/WebViewShimSource.h"

namespace quillory::chromium {

namespace {

// Every permission name this browser accepts for an override; each is denied for the page's
// origin before the page loads, since no event would let us refuse a request as it comes.
constexpr std::array<std::string_view, 9> kDeniedPermissions = {"geolocation", "notifications",  "camera",
                                                                "microphone",  "clipboard-read", "clipboard-write",
                                                                "midi",        "idle-detection", "display-capture"};

}  // namespace

ChromiumWebView::ChromiumWebView(std::shared_ptr<ChromiumBrowser> browser, FileSystem& files)
    : browser_(std::move(browser)), files_(files)
{
}

ChromiumWebView::~ChromiumWebView()
{
    if (startDeadline_ != 0) browser_->Loop().CancelTimer(startDeadline_);
    if (watchdog_ != 0) browser_->Loop().CancelTimer(watchdog_);
}

std::uint64_t ChromiumWebView::SendToPage(std::string_view method, std::string_view paramsJson,
                                          DevToolsPipe::ReplyHandler onReply)
{
    return browser_->Channel().Send(method, paramsJson, sessionId_, std::move(onReply));
}

bool ChromiumWebView::IsCurrentSession(std::string_view sessionId) const
{
    return state_ != State::Closed && !sessionId_.empty() && sessionId == sessionId_;
}

// The first page target is the view; the browser starts with exactly one. Until start-up has
// finished, its pending steps own the view. A page whose renderer cannot start answers none of
// them: its crash, when the browser reports one, or else the deadline fails the start.
void ChromiumWebView::Start(ControllerCreated completed, std::chrono::milliseconds timeout)
{
    started_ = std::move(completed);
    ListenToBrowser();
    startDeadline_ = browser_->Loop().AddTimer(timeout, false, [weak = weak_from_this()] {
        if (const auto view = weak.lock()) {
            view->startDeadline_ = 0;
            view->FinishStart(kFail);
        }
    });
    const std::shared_ptr<ChromiumWebView> self = shared_from_this();
    DevToolsPipe& channel = browser_->Channel();
    channel.Send("Target.setDiscoverTargets", R"({"discover":true})");
    const std::uint64_t sent = channel.Send("Target.getTargets", "", {}, [self](const DevToolsReply& reply) {
        ChromiumWebView* view = self.get();
        if (view->state_ != State::Starting) return;
        if (reply.ok) {
            for (const nlohmann::json& target : reply.result->value("targetInfos", nlohmann::json::array())) {
                if (target.value("type", "") != "page") continue;
                view->targetId_ = target.value("targetId", "");
                break;
            }
        }
        if (view->targetId_.empty()) return view->FinishStart(kFail);
        view->Attach();
    });
    if (sent == 0) browser_->Loop().Post([self] { self->FinishStart(kFail); });
}

void ChromiumWebView::Attach()
{
    const std::shared_ptr<ChromiumWebView> self = shared_from_this();
    const std::string params = R"({"targetId":)" + JsonString(targetId_) + R"(,"flatten":true})";
    browser_->Channel().Send("Target.attachToTarget", params, {}, [self](const DevToolsReply& reply) {
        ChromiumWebView* view = self.get();
        if (view->state_ != State::Starting) return;
        if (reply.ok) view->sessionId_ = reply.result->value("sessionId", "");
        if (view->sessionId_.empty()) return view->FinishStart(kFail);
        view->Prepare();
    });
}

// Runtime.enable must come before the first navigation, or new documents get no binding. The
// page's session and the browser answer independently of each other, so the view is ready only
// once every step has been answered; a failed step of the page's own preparation fails the start.
// Until hosts are mapped or filtered, only documents are intercepted, so that every navigation is
// offered to the handlers.
void ChromiumWebView::Prepare()
{
    struct Progress {
        int waiting = 0;
        bool failed = false;
    };
    const auto progress = std::make_shared<Progress>();
    const std::shared_ptr<ChromiumWebView> self = shared_from_this();
    const auto step = [self, progress](bool required) {
        ++progress->waiting;
        return [self, progress, required](const DevToolsReply& reply) {
            if (required && !reply.ok) progress->failed = true;
            if (--progress->waiting == 0) self->FinishStart(progress->failed ? kFail : kOk);
        };
    };

    SendToPage("Fetch.enable", hosts_.InterceptionParams(), step(true));
    SendToPage("Page.enable", "", step(true));
    SendToPage("Runtime.addBinding", R"({"name":"__qlHostPost"})", step(true));
    SendToPage("Runtime.addBinding", R"({"name":"__qlHostNewWindow"})", step(true));
    SendToPage("Runtime.addBinding", R"({"name":"__qlHostShown"})", step(true));
    SendToPage("Page.addScriptToEvaluateOnNewDocument", R"({"source":)" + JsonString(kWebViewShimSource) + "}",
               step(true));
    SendToPage("Runtime.enable", "", step(true));

    DevToolsPipe& channel = browser_->Channel();
    channel.Send("Browser.setDownloadBehavior", R"({"behavior":"deny","eventsEnabled":true})", {}, step(true));
    // Whatever opens a target the page did not stop is resumed and closed at once: closing it
    // while it waits would hang the page that opened it.
    channel.Send("Target.setAutoAttach", R"({"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true})", {},
                 step(true));
}

void ChromiumWebView::FinishStart(HResult result)
{
    if (state_ != State::Starting) return;
    state_ = Failed(result) ? State::Failed : State::Ready;
    if (startDeadline_ != 0) browser_->Loop().CancelTimer(startDeadline_);
    startDeadline_ = 0;
    const ControllerCreated completed = std::exchange(started_, nullptr);
    if (state_ == State::Ready) {
        WatchResponsiveness(kUnresponsiveAfter);
    } else {
        // A browser whose page cannot start is of no use. Closing its channel stops it and lets go
        // of the steps still waiting for an answer, which own the view.
        browser_->Channel().Close();
    }
    completed(result, Failed(result) ? nullptr : shared_from_this());
}

// The page sent to is the reader: its origin has its permissions denied before the navigation
// reaches the browser, which takes commands in the order they come.
HResult ChromiumWebView::Navigate(std::u16string_view uri)
{
    if (state_ != State::Ready) return kFail;
    const std::string url = WideToUtf8(uri);
    readerUrl_ = uri;
    reader_ = SplitUrl(url);
    DenyPermissions(ReaderOrigin());
    const std::uint64_t sent = SendToPage("Page.navigate", R"({"url":)" + JsonString(url) + "}");
    return sent == 0 ? kFail : kOk;
}

// Permission names the browser does not know are refused by it, and change nothing.
void ChromiumWebView::DenyPermissions(const std::string& origin)
{
    if (origin.empty() || origin == deniedOrigin_) return;
    deniedOrigin_ = origin;
    for (const std::string_view permission : kDeniedPermissions) {
        browser_->Channel().Send("Browser.setPermission", R"({"permission":{"name":)" + JsonString(permission) +
                                                              R"(},"setting":"denied","origin":)" + JsonString(origin) +
                                                              "}");
    }
}

// Visible again means running again; hiding alone changes nothing, the window does that.
void ChromiumWebView::SetIsVisible(bool visible)
{
    if (!visible || !suspended_ || state_ != State::Ready) return;
    suspended_ = false;
    ForgetPing();
    SendToPage("Page.setWebLifecycleState", R"({"state":"active"})");
}

// The page's own view of its focus is the one that counts: the browser may believe it focused
// the page while the window manager's activation left the keyboard with nothing inside.
bool ChromiumWebView::FocusPageUnlessFocused(std::function<void(bool settled)> done)
{
    if (state_ != State::Ready || contextId_ == 0) return false;
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    const std::uint64_t sent =
        SendToPage("Runtime.evaluate",
                   R"json({"expression":"document.hasFocus()","returnByValue":true,"contextId":)json" +
                       std::to_string(contextId_) + "}",
                   [weak, done = std::move(done)](const DevToolsReply& reply) {
                       const auto view = weak.lock();
                       if (view == nullptr) return;
                       const bool focused =
                           reply.ok && reply.result->value("result", nlohmann::json::object()).value("value", false);
                       const bool askable = reply.ok && view->state_ == State::Ready;
                       if (askable && !focused) view->SendToPage("Page.bringToFront", "");
                       done(focused || !askable);
                   });
    return sent != 0;
}

void ChromiumWebView::TrySuspend()
{
    if (state_ != State::Ready) return;
    suspended_ = true;
    SendToPage("Page.setWebLifecycleState", R"({"state":"frozen"})");
}

void ChromiumWebView::CollectGarbage()
{
    if (state_ == State::Ready) SendToPage("HeapProfiler.collectGarbage", "");
}

void ChromiumWebView::SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level)
{
    if (level != MemoryUsageTargetLevel::Low || state_ != State::Ready) return;
    CollectGarbage();
    SendToPage("Memory.simulatePressureNotification", R"({"level":"critical"})");
}

// The browser itself is stopped when its last owner lets it go; from here on nothing is raised.
void ChromiumWebView::Close()
{
    state_ = State::Closed;
    if (watchdog_ != 0) browser_->Loop().CancelTimer(watchdog_);
    watchdog_ = 0;
    contextId_ = 0;
    hostMessageParts_.clear();
    onWebMessage_.clear();
    onNavigationStarting_.clear();
    onNewWindow_.clear();
    onResourceRequested_.clear();
    onProcessFailed_.clear();
    onDownloadStarting_.clear();
    onPageClosed_ = nullptr;
}

void ChromiumWebView::SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder)
{
    hosts_.MapFolder(host, folder);
    UpdateInterception();
}

void ChromiumWebView::AddWebResourceRequestedFilter(std::u16string_view uriPattern)
{
    hosts_.AddFilter(uriPattern);
    UpdateInterception();
}

// Hosts are named once the view is ready, before its first navigation. Enabling again replaces
// the patterns at once, before any navigation sent after it; a view not yet attached sends them
// with its first patterns.
void ChromiumWebView::UpdateInterception()
{
    if (sessionId_.empty() || state_ == State::Failed || state_ == State::Closed) return;
    SendToPage("Fetch.enable", hosts_.InterceptionParams());
}

void ChromiumWebView::AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> handler)
{
    onWebMessage_.push_back(std::move(handler));
}

void ChromiumWebView::AddNavigationStarting(WebViewHandler<NavigationStartingArgs> handler)
{
    onNavigationStarting_.push_back(std::move(handler));
}

void ChromiumWebView::AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> handler)
{
    onNewWindow_.push_back(std::move(handler));
}

// Permissions are denied for the page before it loads and no request is ever raised.
void ChromiumWebView::AddPermissionRequested(WebViewHandler<PermissionRequestedArgs>) {}

void ChromiumWebView::AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> handler)
{
    onResourceRequested_.push_back(std::move(handler));
}

void ChromiumWebView::AddProcessFailed(WebViewHandler<ProcessFailedArgs> handler)
{
    onProcessFailed_.push_back(std::move(handler));
}

void ChromiumWebView::AddDownloadStarting(WebViewHandler<DownloadStartingArgs> handler)
{
    onDownloadStarting_.push_back(std::move(handler));
}

}  // namespace quillory::chromium

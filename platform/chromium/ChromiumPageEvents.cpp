#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/TextConversion.h"
#include "platform/chromium/ChromiumEventArgs.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/chromium/JsonText.h"

namespace quillory::chromium {

bool ChromiumWebMessageArgs::TryGetWebMessageAsString(std::u16string& message) const
{
    // A unit takes at most six bytes as JSON (an escape) and three as UTF-8.
    constexpr std::size_t kMaxJsonBytes = 6 * kMaxUnits + 2;
    if (json_.empty() || json_.front() != '"' || json_.size() > kMaxJsonBytes) return false;
    const nlohmann::json parsed = nlohmann::json::parse(json_, nullptr, false);
    if (!parsed.is_string()) return false;
    const std::string& text = parsed.get_ref<const std::string&>();
    if (text.size() > 3 * kMaxUnits) return false;
    std::u16string wide = Utf8ToWide(text);
    if ((wide.empty() && !text.empty()) || wide.size() > kMaxUnits) return false;
    message = std::move(wide);
    return true;
}

template <typename Member>
void ChromiumWebView::OnPageEvent(const char* method, Member member)
{
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    browser_->Channel().On(method, [weak, member](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view == nullptr || !view->IsCurrentSession(event.sessionId)) return;
        ((*view).*member)(event.params);
    });
}

// Browser-level events carry no session; page events are taken only from the page's own session.
void ChromiumWebView::ListenToBrowser()
{
    OnPageEvent("Fetch.requestPaused", &ChromiumWebView::OnRequestPaused);
    OnPageEvent("Runtime.bindingCalled", &ChromiumWebView::OnBindingCalled);
    OnPageEvent("Runtime.executionContextCreated", &ChromiumWebView::OnContextCreated);
    OnPageEvent("Page.frameNavigated", &ChromiumWebView::OnFrameNavigated);

    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    DevToolsPipe& channel = browser_->Channel();
    channel.On("Runtime.executionContextsCleared", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view != nullptr && view->IsCurrentSession(event.sessionId)) view->ForgetContext();
    });
    channel.On("Runtime.executionContextDestroyed", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view == nullptr || !view->IsCurrentSession(event.sessionId)) return;
        if (event.params.value("executionContextId", std::int64_t{0}) == view->contextId_) view->ForgetContext();
    });
    channel.On("Page.javascriptDialogOpening", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view != nullptr && view->IsCurrentSession(event.sessionId)) {
            view->SendToPage("Page.handleJavaScriptDialog", R"({"accept":false})");
        }
    });
    channel.On("Target.attachedToTarget", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view != nullptr && event.sessionId.empty()) view->OnAttachedToTarget(event.params);
    });
    channel.On("Target.targetCrashed", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view != nullptr && event.sessionId.empty()) view->OnTargetCrashed(event.params);
    });
    channel.On("Target.targetDestroyed", [weak](const DevToolsEvent& event) {
        const auto view = weak.lock();
        if (view != nullptr && event.params.value("targetId", "") == view->targetId_) view->pageClosed_ = true;
    });
    channel.On("Browser.downloadWillBegin", [weak](const DevToolsEvent&) {
        const auto view = weak.lock();
        if (view == nullptr || view->state_ == State::Closed) return;
        ChromiumDownloadArgs args;
        Raise(view->onDownloadStarting_, args, *view);
    });
    browser_->SetExitHandler([weak] {
        if (const auto view = weak.lock()) view->OnBrowserExit();
    });
}

// Page messages count only from the main frame's current document; the binding exists in every
// frame, but only the reader page speaks for the page.
void ChromiumWebView::OnBindingCalled(const nlohmann::json& params)
{
    const std::int64_t context = params.value("executionContextId", std::int64_t{0});
    if (context == 0 || context != contextId_) return;
    const std::string name = params.value("name", "");
    const std::string payload = params.value("payload", "");
    if (name == "__qlHostPost") {
        ChromiumWebMessageArgs args(payload);
        Raise(onWebMessage_, args, *this);
    } else if (name == "__qlHostNewWindow") {
        ChromiumNewWindowArgs args;
        Raise(onNewWindow_, args, *this);
    } else if (name == "__qlHostShown" && onShown_) {
        onShown_();
    }
}

void ChromiumWebView::OnContextCreated(const nlohmann::json& params)
{
    const nlohmann::json context = params.value("context", nlohmann::json::object());
    const nlohmann::json aux = context.value("auxData", nlohmann::json::object());
    if (!aux.value("isDefault", false) || aux.value("frameId", "") != targetId_) return;
    ForgetContext();
    contextId_ = context.value("id", std::int64_t{0});
    if (hasTitle_) SetDocumentTitle(title_);
}

// Parts of a message for the old document will never be fetched, its waiting requests are gone
// with it, and messages waiting for a copy in it will never be delivered: they go with it.
void ChromiumWebView::ForgetContext()
{
    contextId_ = 0;
    hostMessageParts_.clear();
    partRequests_.clear();
    handlerRequests_.clear();
    copiesInFlight_ = 0;
    messagesAfterCopy_.clear();
    ++copyGeneration_;
    ForgetPing();
}

// Any page of the reader's origin. The blank page a fresh view shows is not one of them: once the
// view has been sent to the reader, a blank page can only be the page's own doing.
bool ChromiumWebView::IsReaderUrl(std::string_view url) const
{
    const std::string origin = ReaderOrigin();
    return !origin.empty() && Origin(SplitUrl(url)) == origin;
}

// Some navigations never pass the request interception (blob: URLs, a dropped file, view-source,
// the blank page): when one lands outside the reader, the reader page is loaded again.
void ChromiumWebView::OnFrameNavigated(const nlohmann::json& params)
{
    const nlohmann::json frame = params.value("frame", nlohmann::json::object());
    if (frame.contains("parentId") || frame.value("id", "") != targetId_) return;
    if (IsReaderUrl(frame.value("url", "")) || readerUrl_.empty()) return;
    Navigate(readerUrl_);
}

void ChromiumWebView::OnAttachedToTarget(const nlohmann::json& params)
{
    const nlohmann::json info = params.value("targetInfo", nlohmann::json::object());
    const std::string targetId = info.value("targetId", "");
    const std::string session = params.value("sessionId", "");
    if (targetId.empty() || targetId == targetId_) return;
    DevToolsPipe& channel = browser_->Channel();
    if (!session.empty()) channel.Send("Runtime.runIfWaitingForDebugger", "", session);
    channel.Send("Target.closeTarget", R"({"targetId":)" + JsonString(targetId) + "}");
}

// The session survives a renderer crash; the context does not, and no event says so.
void ChromiumWebView::OnTargetCrashed(const nlohmann::json& params)
{
    if (state_ == State::Closed || params.value("targetId", "") != targetId_) return;
    // A page that crashes while it starts answers nothing more.
    if (state_ == State::Starting) return FinishStart(kFail);
    ForgetContext();
    RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
}

void ChromiumWebView::OnBrowserExit()
{
    if (state_ == State::Closed) return;
    ForgetContext();
    if (pageClosed_ && onPageClosed_) {
        const auto onPageClosed = onPageClosed_;
        onPageClosed();
        return;
    }
    RaiseProcessFailed(ProcessFailedKind::BrowserProcessExited);
}

// No event tells that a renderer hangs: the page is asked to evaluate "1", a question only a
// busy or stuck main thread leaves unanswered. A frozen page is not asked.
void ChromiumWebView::WatchResponsiveness(std::chrono::milliseconds after)
{
    LoopServices& loop = browser_->Loop();
    if (watchdog_ != 0) loop.CancelTimer(watchdog_);
    unresponsiveAfter_ = after;
    ForgetPing();
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    watchdog_ = loop.AddTimer(std::max(after / 4, std::chrono::milliseconds(1)), true, [weak] {
        if (const auto view = weak.lock()) view->CheckResponsiveness();
    });
}

void ChromiumWebView::CheckResponsiveness()
{
    if (state_ != State::Ready || contextId_ == 0 || suspended_) return;
    if (pingWaiting_) {
        if (reportedUnresponsive_ || std::chrono::steady_clock::now() - pingSentAt_ < unresponsiveAfter_) return;
        reportedUnresponsive_ = true;
        return RaiseProcessFailed(ProcessFailedKind::RenderProcessUnresponsive);
    }
    pingWaiting_ = true;
    pingSentAt_ = std::chrono::steady_clock::now();
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    const std::uint64_t generation = pingGeneration_;
    SendToPage("Runtime.evaluate",
               R"({"expression":"1","returnByValue":true,"contextId":)" + std::to_string(contextId_) + "}",
               [weak, generation](const DevToolsReply&) {
                   const auto view = weak.lock();
                   if (view == nullptr || view->pingGeneration_ != generation) return;
                   view->pingWaiting_ = false;
                   view->reportedUnresponsive_ = false;
               });
}

void ChromiumWebView::ForgetPing()
{
    ++pingGeneration_;
    pingWaiting_ = false;
    reportedUnresponsive_ = false;
}

void ChromiumWebView::RaiseProcessFailed(ProcessFailedKind kind)
{
    ChromiumProcessFailedArgs args(kind);
    Raise(onProcessFailed_, args, *this);
}

}  // namespace quillory::chromium

/*
 * Drives the fake browser from both ends: the application registers handlers and starts creations,
 * and a test later raises events or runs the completions. Each raise builds an argument object on
 * the stack, passes it through the stored handlers and, where there is an outcome, reads back what
 * they set. Creation has two steps, environment and then controller, with the callback parked
 * until the matching Complete call. Navigations and creation requests are logged before their
 * result is returned, so refused ones show up too.
 */
#include "tests/fakes/FakeWebView.h"

#include "base/TextConversion.h"

namespace quillory::testing {

namespace {

struct MessageArgs final : WebMessageReceivedArgs {
    std::optional<std::u16string> message;
    bool TryGetWebMessageAsString(std::u16string& out) const override
    {
        // The caller's string is left untouched when the message is not a string; an empty string
        // still counts as a message.
        if (!message) return false;
        out = *message;
        return true;
    }
};

struct NavigationArgs final : NavigationStartingArgs {
    std::u16string uri;
    bool cancelled = false;
    std::u16string Uri() const override { return uri; }
    // No later handler can take the cancellation back, so one cancelling handler is enough.
    void Cancel() override { cancelled = true; }
};

struct NewWindowArgs final : NewWindowRequestedArgs {
    bool handled = false;
    void SetHandled() override { handled = true; }
};

struct PermissionArgs final : PermissionRequestedArgs {
    bool denied = false;
    void Deny() override { denied = true; }
};

struct DownloadArgs final : DownloadStartingArgs {
    bool cancelled = false;
    void Cancel() override { cancelled = true; }
};

struct FailureArgs final : ProcessFailedArgs {
    ProcessFailedKind kind = ProcessFailedKind::Other;
    ProcessFailedKind Kind() const override { return kind; }
};

struct ResourceArgs final : WebResourceRequestedArgs {
    std::u16string uri;
    std::u16string method;
    std::shared_ptr<WebResourceResponse> response;
    std::u16string Uri() const override { return uri; }
    std::u16string Method() const override { return method; }
    // A later handler's response replaces an earlier one, so the last one set is what the raise
    // returns.
    void SetResponse(std::shared_ptr<WebResourceResponse> r) override { response = std::move(r); }
};

// Runs the handlers in the order they were added, all on the same argument object. A handler must
// not add another for the same event while this runs, since growing the vector would invalidate
// the loop.
template <typename Handlers, typename Args>
void Raise(Handlers& handlers, Args& args)
{
    for (auto& handler : handlers) handler(args);
}

}  // namespace

void FakeWebView::RaiseWebMessage(const std::optional<std::u16string>& message)
{
    MessageArgs args;
    args.message = message;
    Raise(webMessage, args);
}

// With no handler registered the answer is false, the same as when handlers ran and let the
// navigation go on.
bool FakeWebView::RaiseNavigationStarting(std::u16string uri)
{
    NavigationArgs args;
    args.uri = std::move(uri);
    Raise(navigationStarting, args);
    return args.cancelled;
}

bool FakeWebView::RaiseNewWindowRequested()
{
    NewWindowArgs args;
    Raise(newWindow, args);
    return args.handled;
}

bool FakeWebView::RaisePermissionRequested()
{
    PermissionArgs args;
    Raise(permission, args);
    return args.denied;
}

bool FakeWebView::RaiseDownloadStarting()
{
    DownloadArgs args;
    Raise(downloadStarting, args);
    return args.cancelled;
}

void FakeWebView::RaiseProcessFailed(ProcessFailedKind kind)
{
    FailureArgs args;
    args.kind = kind;
    Raise(processFailed, args);
}

std::shared_ptr<WebResourceResponse> FakeWebView::RaiseWebResourceRequested(std::u16string uri, std::u16string method)
{
    ResourceArgs args;
    args.uri = std::move(uri);
    args.method = std::move(method);
    Raise(webResource, args);
    return args.response;
}

WebViewSettings* FakeWebView::Settings() { return hasSettings ? &settings : nullptr; }

HResult FakeWebView::Navigate(std::u16string_view uri)
{
    log_.push_back("view.navigate " + WideToUtf8(uri));
    return navigateResult;
}

void FakeWebView::AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> h)
{
    log_.push_back("view.add web-message");
    webMessage.push_back(std::move(h));
}

void FakeWebView::AddNavigationStarting(WebViewHandler<NavigationStartingArgs> h)
{
    log_.push_back("view.add navigation-starting");
    navigationStarting.push_back(std::move(h));
}

void FakeWebView::AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> h)
{
    log_.push_back("view.add new-window");
    newWindow.push_back(std::move(h));
}

void FakeWebView::AddPermissionRequested(WebViewHandler<PermissionRequestedArgs> h)
{
    log_.push_back("view.add permission");
    permission.push_back(std::move(h));
}

void FakeWebView::AddWebResourceRequestedFilter(std::u16string_view pattern)
{
    log_.push_back("view.add resource-filter " + WideToUtf8(pattern));
    // Filters are only recorded: RaiseWebResourceRequested runs the handlers whatever the URI, so
    // a test has to check the patterns itself.
    resourceFilters.emplace_back(pattern);
}

void FakeWebView::AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> h)
{
    log_.push_back("view.add web-resource");
    webResource.push_back(std::move(h));
}

void FakeWebView::AddProcessFailed(WebViewHandler<ProcessFailedArgs> h)
{
    log_.push_back("view.add process-failed");
    processFailed.push_back(std::move(h));
}

void FakeWebView::SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder)
{
    log_.push_back("view.map " + WideToUtf8(host) + " " + WideToUtf8(folder));
}

void FakeWebView::AddDownloadStarting(WebViewHandler<DownloadStartingArgs> h)
{
    log_.push_back("view.add download-starting");
    downloadStarting.push_back(std::move(h));
}

void FakeWebView::SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level)
{
    log_.push_back(level == MemoryUsageTargetLevel::Low ? "view.memory low" : "view.memory normal");
}

void FakeWebViewController::SetBounds(ViewBounds b)
{
    // Position, then size: x 0, y 40, width 800 and height 600 read "controller.bounds 0,40
    // 800x600".
    log_.push_back("controller.bounds " + std::to_string(b.x) + "," + std::to_string(b.y) + " " +
                   std::to_string(b.width) + "x" + std::to_string(b.height));
}

void FakeWebViewController::SetIsVisible(bool visible)
{
    log_.push_back(visible ? "controller.visible true" : "controller.visible false");
}

void FakeWebViewController::SetZoomFactor(double factor)
{
    // std::to_string prints a double with six decimals, so a factor of 1.5 is logged as
    // "controller.zoom 1.500000".
    log_.push_back("controller.zoom " + std::to_string(factor));
}

void FakeWebViewController::SetDefaultBackgroundColor(Colour c)
{
    log_.push_back("controller.background " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                   std::to_string(c.blue) + "," + std::to_string(c.alpha));
}

HResult FakeWebViewEnvironment::CompleteController()
{
    // The callback is taken out and the slot emptied before it runs, so a completion that asks for
    // a new controller can park its callback without having it wiped afterwards. A call with
    // nothing parked returns kFail.
    ControllerCreated completed = std::move(pendingController);
    pendingController = nullptr;
    if (!completed) return kFail;
    // Result and controller are chosen separately, so a test can report success with a null
    // controller or failure with a real one.
    return completed(controllerResult, deliverController ? controller : nullptr);
}

HResult FakeWebViewEnvironment::CreateController(Window&, ControllerCreated completed)
{
    log_.push_back("environment.create-controller");
    // When the request is refused its callback is not kept and will not run; one parked by an
    // earlier call stays parked.
    if (Failed(createControllerResult)) return createControllerResult;
    pendingController = std::move(completed);
    return kOk;
}

std::shared_ptr<WebResourceResponse> FakeWebViewEnvironment::CreateWebResourceResponse(
    std::unique_ptr<ReadableFile> body, std::int32_t status, std::u16string_view reason, std::u16string_view headers)
{
    auto response = std::make_shared<FakeWebResourceResponse>();
    // The response takes over ownership of the body, while reason and headers are copied from the
    // views into its own strings.
    response->body = std::move(body);
    response->status = status;
    response->reason = reason;
    response->headers = headers;
    return response;
}

HResult FakeWebViewRuntime::CompleteEnvironment()
{
    EnvironmentCreated completed = std::move(pendingEnvironment);
    pendingEnvironment = nullptr;
    if (!completed) return kFail;
    return completed(environmentResult, deliverEnvironment ? environment : nullptr);
}

// The environment completion has to call CreateController on the fake environment, or nothing is
// parked for the second step. Both results are dropped, so a test that checks them must call the
// two Complete methods itself.
void FakeWebViewRuntime::CompleteAll()
{
    CompleteEnvironment();
    environment->CompleteController();
}

HResult FakeWebViewRuntime::CreateEnvironment(std::u16string_view folder, const WebViewEnvironmentOptions& opts,
                                              EnvironmentCreated completed)
{
    log.push_back("runtime.create-environment");
    // Folder and options are kept even if the creation is refused just below, and a later call
    // overwrites them.
    userDataFolder = folder;
    options = opts;
    if (Failed(createEnvironmentResult)) return createEnvironmentResult;
    pendingEnvironment = std::move(completed);
    return kOk;
}

}  // namespace quillory::testing

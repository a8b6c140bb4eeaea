/*
 * Gives the fake WebView2 objects their behaviour. The constructors use Offer to name interfaces a
 * fake answers to and Implement to attach a body to single interface methods; the bodies are
 * lambdas without captures that get the fake as self and work on its fields. Calls from the
 * adapter are recorded there for the tests to compare, and event handlers are stored so that a
 * test can invoke them in the runtime's place. A fake that hands out another fake raises that
 * one's reference count by hand, which the receiver has to balance with a release.
 */
#include "tests/windows/WebView2Fakes.h"

namespace quillory::webview2::testing {

namespace {

// Keeps a handler the way the runtime does: one reference for as long as it is registered.
template <typename Handler>
HRESULT Keep(FakeView* view, ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token)
{
    // Registering the same event again replaces the handler in the slot, so a double registration
    // is visible only in the counter.
    slot = ComPtr<Handler>(handler);
    // One counter serves all events of the view, so each token differs from the others and the
    // last one equals the number of registrations.
    token->value = ++view->registrations;
    return S_OK;
}

}  // namespace

// Without the flag only the basic settings interface is offered, so a query for a later one fails
// and the adapter has to cope with that.
FakeSettings::FakeSettings(bool later)
{
    Offer(IID_ICoreWebView2Settings);
    if (!later) return;
    Offer(IID_ICoreWebView2Settings3);
    Offer(IID_ICoreWebView2Settings4);
    Offer(IID_ICoreWebView2Settings8);
}

// The flag is passed on to the settings, so that view and settings are either both basic or both
// extended.
FakeView::FakeView(bool later) : settings(later)
{
    Offer(IID_ICoreWebView2);
    if (later) {
        Offer(IID_ICoreWebView2_3);
        Offer(IID_ICoreWebView2_4);
        Offer(IID_ICoreWebView2_19);
    }
    // COM expects a pointer returned through an out parameter to carry a reference for the caller.
    // As does not add one, so the count is raised by hand.
    Implement(&ICoreWebView2::get_Settings, [](FakeView* self, ICoreWebView2Settings** value) {
        *value = self->settings.As<ICoreWebView2Settings>();
        ++self->settings.references;
        return S_OK;
    });
    Implement(&ICoreWebView2::Navigate, [](FakeView* self, LPCWSTR uri) {
        self->navigations.emplace_back(uri);
        return S_OK;
    });
    Implement(&ICoreWebView2::PostWebMessageAsJson, [](FakeView* self, LPCWSTR json) {
        // Stores a copy of the text, since the pointer is only lent for the length of the call.
        self->postedJson.emplace_back(json);
        return S_OK;
    });
    Implement(&ICoreWebView2::CallDevToolsProtocolMethod,
              [](FakeView* self, LPCWSTR method, LPCWSTR parameters,
                 ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
                  // Joins method and parameters with a space, giving one entry per call such as
                  // "HeapProfiler.collectGarbage {}".
                  self->devToolsCalls.push_back(std::wstring(method) + L" " + parameters);
                  // The handler completes within the call, whereas the real runtime answers later.
                  // A call without a handler is reported as an error, though it has already been
                  // recorded.
                  return handler != nullptr ? handler->Invoke(S_OK, L"{}") : E_POINTER;
              });
    Implement(&ICoreWebView2::AddWebResourceRequestedFilter,
              [](FakeView* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
                  // Only a filter for all resource contexts is accepted. A narrower one fails and
                  // is not recorded, so it is missing when a test compares the list.
                  if (context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL) return E_INVALIDARG;
                  self->resourceFilters.emplace_back(uri);
                  return S_OK;
              });
    Implement(&ICoreWebView2::add_WebMessageReceived,
              [](FakeView* self, ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->webMessage, handler, token);
              });
    Implement(&ICoreWebView2::add_NavigationStarting,
              [](FakeView* self, ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->navigationStarting, handler, token);
              });
    Implement(&ICoreWebView2::add_NewWindowRequested,
              [](FakeView* self, ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->newWindow, handler, token);
              });
    Implement(&ICoreWebView2::add_PermissionRequested,
              [](FakeView* self, ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->permission, handler, token);
              });
    Implement(&ICoreWebView2::add_WebResourceRequested,
              [](FakeView* self, ICoreWebView2WebResourceRequestedEventHandler* handler,
                 EventRegistrationToken* token) { return Keep(self, self->webResource, handler, token); });
    Implement(&ICoreWebView2::add_ProcessFailed,
              [](FakeView* self, ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->processFailed, handler, token);
              });
    // Attached even when ICoreWebView2_4 is not offered; the query for the interface fails then,
    // so the method is not reached.
    Implement(&ICoreWebView2_4::add_DownloadStarting,
              [](FakeView* self, ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, self->download, handler, token);
              });
}

// The view is kept by reference and not owned, so it must outlive this fake.
FakeController::FakeController(FakeView& shown, bool second) : view(shown)
{
    Offer(IID_ICoreWebView2Controller);
    if (second) Offer(IID_ICoreWebView2Controller2);
    Implement(&ICoreWebView2Controller::get_CoreWebView2, [](FakeController* self, ICoreWebView2** coreWebView2) {
        *coreWebView2 = self->view.As<ICoreWebView2>();
        ++self->view.references;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::put_Bounds, [](FakeController* self, RECT value) {
        self->bounds = value;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::Close, [](FakeController* self) {
        // Counted instead of flagged, so that a controller closed twice can be told from one
        // closed once.
        ++self->closed;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::MoveFocus, [](FakeController* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
        self->focusMoves.push_back(reason);
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::NotifyParentWindowPositionChanged, [](FakeController* self) {
        ++self->positionNotices;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller2::put_DefaultBackgroundColor,
              [](FakeController* self, COREWEBVIEW2_COLOR colour) {
                  self->background = colour;
                  return S_OK;
              });
}

FakeEnvironment::FakeEnvironment()
{
    Offer(IID_ICoreWebView2Environment);
    Implement(&ICoreWebView2Environment::CreateCoreWebView2Controller,
              [](FakeEnvironment* self, HWND parentWindow,
                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
                  self->parent = parentWindow;
                  // The handler is only stored: S_OK says that the request was accepted, and the
                  // test delivers the result later by invoking the handler itself.
                  self->controllerCompleted = ComPtr(handler);
                  return S_OK;
              });
    Implement(&ICoreWebView2Environment::CreateWebResourceResponse,
              [](FakeEnvironment* self, IStream* body, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headerLines,
                 ICoreWebView2WebResourceResponse** made) {
                  // Holding the stream lets a test read it after the call has returned. A null
                  // body empties the field and so drops the stream of an earlier call.
                  self->content = ComPtr(body);
                  self->status = statusCode;
                  self->reason = reasonPhrase;
                  self->headers = headerLines;
                  *made = self->response.As<ICoreWebView2WebResourceResponse>();
                  // The same response object is handed out on each call, so its count covers the
                  // references from all of them.
                  ++self->response.references;
                  return S_OK;
              });
}

// A null message stands for one that is not a string.
FakeWebMessageArgs::FakeWebMessageArgs(const wchar_t* message) : text(message)
{
    Implement(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString,
              [](FakeWebMessageArgs* self, LPWSTR* value) {
                  // The runtime fails for a message that is not a string.
                  if (self->text == nullptr) {
                      *value = nullptr;
                      return E_INVALIDARG;
                  }
                  *value = TaskMemCopy(self->text);
                  return S_OK;
              });
}

FakeNavigationArgs::FakeNavigationArgs(const wchar_t* address) : uri(address)
{
    // WebView2 string getters pass ownership to the caller, who frees the text with CoTaskMemFree,
    // so a copy is handed out and not the fake's own text.
    Implement(&ICoreWebView2NavigationStartingEventArgs::get_Uri, [](FakeNavigationArgs* self, LPWSTR* value) {
        *value = TaskMemCopy(self->uri);
        return S_OK;
    });
    Implement(&ICoreWebView2NavigationStartingEventArgs::put_Cancel, [](FakeNavigationArgs* self, BOOL value) {
        self->cancel = value;
        return S_OK;
    });
}

FakeNewWindowArgs::FakeNewWindowArgs()
{
    Implement(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled, [](FakeNewWindowArgs* self, BOOL value) {
        self->handled = value;
        return S_OK;
    });
}

FakePermissionArgs::FakePermissionArgs()
{
    Implement(&ICoreWebView2PermissionRequestedEventArgs::put_State,
              [](FakePermissionArgs* self, COREWEBVIEW2_PERMISSION_STATE value) {
                  self->state = value;
                  return S_OK;
              });
}

FakeDownloadArgs::FakeDownloadArgs()
{
    Implement(&ICoreWebView2DownloadStartingEventArgs::put_Cancel, [](FakeDownloadArgs* self, BOOL value) {
        self->cancel = value;
        return S_OK;
    });
}

FakeProcessFailedArgs::FakeProcessFailedArgs(std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> failed) : kind(failed)
{
    Implement(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind,
              [](FakeProcessFailedArgs* self, COREWEBVIEW2_PROCESS_FAILED_KIND* value) {
                  // The out value is left unwritten on failure, so the adapter has to go by the
                  // result code.
                  if (!self->kind) return E_FAIL;
                  *value = *self->kind;
                  return S_OK;
              });
}

FakeRequest::FakeRequest(const wchar_t* address, const wchar_t* verb) : uri(address), method(verb)
{
    Implement(&ICoreWebView2WebResourceRequest::get_Uri, [](FakeRequest* self, LPWSTR* value) {
        *value = TaskMemCopy(self->uri);
        return S_OK;
    });
    Implement(&ICoreWebView2WebResourceRequest::get_Method, [](FakeRequest* self, LPWSTR* value) {
        *value = TaskMemCopy(self->method);
        return S_OK;
    });
}

FakeResourceArgs::FakeResourceArgs(FakeRequest& asked) : request(asked)
{
    Implement(&ICoreWebView2WebResourceRequestedEventArgs::get_Request,
              [](FakeResourceArgs* self, ICoreWebView2WebResourceRequest** value) {
                  *value = self->request.As<ICoreWebView2WebResourceRequest>();
                  // The caller gets a reference of its own and must release it; the test expects
                  // the request back at 1 afterwards.
                  ++self->request.references;
                  return S_OK;
              });
    Implement(&ICoreWebView2WebResourceRequestedEventArgs::put_Response,
              [](FakeResourceArgs* self, ICoreWebView2WebResourceResponse* value) {
                  // Takes a reference, so the response stays valid after the adapter's wrapper is
                  // gone; a test has to reset it before counting.
                  self->response = ComPtr(value);
                  return S_OK;
              });
}

}  // namespace quillory::webview2::testing

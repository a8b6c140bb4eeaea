/*
 * Builds the fake environment, controller, view, settings and response that the program drives in
 * place of WebView2; their setters and actions are reported to the test and do no browser work. An
 * environment makes a controller in a posted step and notes it as the current one. The controller
 * contains its view and the view its settings, all three under one id. Handlers the program
 * registers are kept in the view, where the Raise functions of PageEvents find them. Completion
 * handlers are queued with PostToUi rather than invoked inside the call that passed them.
 */
#include "tests/windows/standin/StandInObjects.h"

#include "tests/windows/standin/HandOffWatch.h"
#include "tests/windows/standin/PageEvents.h"
#include "tests/windows/standin/Report.h"
#include "tests/windows/standin/UiThread.h"

namespace quillory::standin {

namespace {

// The controller made last, whose view and window the test's commands act on. It is null until the
// first posted creation step has run.
StandInController* current = nullptr;
// Raised before use, so the first controller, its view and its settings all have the id 1.
int controllersMade = 0;

// What a runtime of the SDK's version offers: every later interface of the view and of its
// settings, so that the program's optional steps all run.
const IID* const kViewInterfaces[] = {
    &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,
    &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10,
    &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
    &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19};
const IID* const kSettingsInterfaces[] = {
    &IID_ICoreWebView2Settings,  &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
    &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6, &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8};

// Opens a report with the view's number, so that the test can tell apart the calls made on several
// views.
Report ViewReport(std::string_view call, int viewId)
{
    Report report(call);
    report.Number("view", viewId);
    return report;
}

// Keeps a handler as the runtime does, for the life of the view.
template <typename Handler>
HRESULT Keep(StandInView* view, std::string_view event, ComPtr<Handler>& slot, Handler* handler,
             EventRegistrationToken* token)
{
    // There is one slot for each event, so a second registration replaces the first.
    slot = ComPtr<Handler>(handler);
    // Every registration gets the same token, so a token does not tell two handlers apart. The
    // caller may pass null when it wants none.
    if (token != nullptr) token->value = 1;
    ViewReport("add-handler", view->id).Text("event", event).Send();
    return S_OK;
}

}  // namespace

// Implements one BOOL setter that reports its own name: for IsScriptEnabled, the pasted name is
// put_IsScriptEnabled and the reported text is "IsScriptEnabled". The value is not stored, so the
// test learns of a setting only from the report, and the setter always succeeds.
#define QUILLORY_STANDIN_SETTING(Interface, Property)                                            \
    Implement(&Interface::put_##Property, [](StandInSettings* self, BOOL value) {                \
        ViewReport("setting", self->viewId).Text("name", #Property).Flag("value", value).Send(); \
        return S_OK;                                                                             \
    })

// Every settings interface is offered, but only the setters listed here are implemented. Another
// setting that is to be reported needs its own line.
StandInSettings::StandInSettings(int view) : viewId(view)
{
    for (const IID* iid : kSettingsInterfaces) Offer(*iid);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, IsScriptEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, IsWebMessageEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, AreDefaultScriptDialogsEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, IsStatusBarEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, AreDevToolsEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, AreDefaultContextMenusEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, IsZoomControlEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings, IsBuiltInErrorPageEnabled);
    // This setter and those below were added by later interfaces, so the first argument has to
    // name the interface that declares each.
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings3, AreBrowserAcceleratorKeysEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings4, IsPasswordAutosaveEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings4, IsGeneralAutofillEnabled);
    QUILLORY_STANDIN_SETTING(ICoreWebView2Settings8, IsReputationCheckingRequired);
}

#undef QUILLORY_STANDIN_SETTING

// Each method is supplied as a lambda that receives the view as self, since the lambdas capture
// nothing. The id given here also goes to the settings, whose reports then carry the same view
// number.
StandInView::StandInView(int viewId) : id(viewId), settings(viewId)
{
    for (const IID* iid : kViewInterfaces) Offer(*iid);
    Implement(&ICoreWebView2::get_Settings, [](StandInView* self, ICoreWebView2Settings** value) {
        *value = self->settings.As<ICoreWebView2Settings>();
        // The settings are a member of the view, not a separate allocation. The getter therefore
        // counts a reference by hand for the caller to release, and the settings last no longer
        // than the view.
        ++self->settings.references;
        return S_OK;
    });
    // The runtime asks the program about every navigation it starts, its own first one included.
    Implement(&ICoreWebView2::Navigate, [](StandInView* self, LPCWSTR uri) {
        // Reported before the event is queued, so the test sees "navigate" ahead of the matching
        // "navigation-starting".
        ViewReport("navigate", self->id).Text("uri", uri).Send();
        // The address is copied because the caller's string need only last for the call, while the
        // posted step runs later.
        PostToUi([self, address = std::wstring(uri)] { RaiseNavigationStarting(*self, address); });
        return S_OK;
    });
    Implement(&ICoreWebView2::PostWebMessageAsJson, [](StandInView* self, LPCWSTR json) {
        // The message is not parsed. It goes into the report as an escaped string, so the test has
        // to decode it a second time to reach its fields.
        ViewReport("post", self->id).Text("json", json).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2::CallDevToolsProtocolMethod,
              [](StandInView* self, LPCWSTR method, LPCWSTR parameters,
                 ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
                  ViewReport("devtools", self->id).Text("method", method).Text("parameters", parameters).Send();
                  // Every protocol call succeeds with an empty JSON object, whatever the method.
                  // The ComPtr keeps the handler alive until the posted step runs, and a null
                  // handler is skipped.
                  PostToUi([completed = ComPtr(handler)] {
                      if (completed) completed->Invoke(S_OK, L"{}");
                  });
                  return S_OK;
              });
    Implement(&ICoreWebView2::AddWebResourceRequestedFilter,
              [](StandInView* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
                  // The filter is reported but not applied: a "resource" command reaches the
                  // registered handler whatever its URI or context.
                  ViewReport("filter", self->id).Text("uri", uri).Number("context", context).Send();
                  return S_OK;
              });
    // This registration and those that follow differ only in the event's name and slot. A further
    // event needs a slot in the view, an entry here and a function in PageEvents that invokes it.
    Implement(
        &ICoreWebView2::add_WebMessageReceived,
        [](StandInView* self, ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) {
            return Keep(self, "WebMessageReceived", self->webMessage, handler, token);
        });
    Implement(
        &ICoreWebView2::add_NavigationStarting,
        [](StandInView* self, ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) {
            return Keep(self, "NavigationStarting", self->navigationStarting, handler, token);
        });
    Implement(
        &ICoreWebView2::add_NewWindowRequested,
        [](StandInView* self, ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) {
            return Keep(self, "NewWindowRequested", self->newWindow, handler, token);
        });
    Implement(
        &ICoreWebView2::add_PermissionRequested,
        [](StandInView* self, ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) {
            return Keep(self, "PermissionRequested", self->permission, handler, token);
        });
    Implement(
        &ICoreWebView2::add_WebResourceRequested,
        [](StandInView* self, ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) {
            return Keep(self, "WebResourceRequested", self->webResource, handler, token);
        });
    Implement(&ICoreWebView2::add_ProcessFailed,
              [](StandInView* self, ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, "ProcessFailed", self->processFailed, handler, token);
              });
    // This method is declared by ICoreWebView2_4, so the program has to query for that interface
    // first; it is among those offered above.
    Implement(&ICoreWebView2_4::add_DownloadStarting,
              [](StandInView* self, ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token) {
                  return Keep(self, "DownloadStarting", self->download, handler, token);
              });
    Implement(&ICoreWebView2_3::SetVirtualHostNameToFolderMapping, [](StandInView* self, LPCWSTR host, LPCWSTR folder,
                                                                      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND access) {
        // Only the request is recorded. No file is served from the folder, so the test checks the
        // names and the access kind alone.
        ViewReport("mapping", self->id).Text("host", host).Text("folder", folder).Number("access", access).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2_3::TrySuspend, [](StandInView* self, ICoreWebView2TrySuspendCompletedHandler* handler) {
        ViewReport("suspend", self->id).Send();
        // TRUE tells the program that the view was suspended. No state changes here, so events can
        // still be raised on the view afterwards.
        PostToUi([completed = ComPtr(handler)] {
            if (completed) completed->Invoke(S_OK, TRUE);
        });
        return S_OK;
    });
    Implement(&ICoreWebView2_19::put_MemoryUsageTargetLevel,
              [](StandInView* self, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
                  // Any level other than LOW is reported as "normal".
                  ViewReport("memory", self->id)
                      .Text("level", level == COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW ? "low" : "normal")
                      .Send();
                  return S_OK;
              });
}

// The controller's id is handed to its view, which is why the reports below can pass self->id as
// the view number. The parent window is kept for the test's "window" commands.
StandInController::StandInController(int controllerId, HWND parentWindow)
    : id(controllerId), parent(parentWindow), view(controllerId)
{
    Offer(IID_ICoreWebView2Controller);
    Offer(IID_ICoreWebView2Controller2);
    Implement(&ICoreWebView2Controller::get_CoreWebView2, [](StandInController* self, ICoreWebView2** value) {
        *value = self->view.As<ICoreWebView2>();
        // As with the settings, the view is a member, so the reference handed to the caller is
        // counted by hand.
        ++self->view.references;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::put_Bounds, [](StandInController* self, RECT value) {
        // Kept so that get_Bounds returns what the program last set; no window is resized.
        self->bounds = value;
        ViewReport("bounds", self->id)
            .Number("left", value.left)
            .Number("top", value.top)
            .Number("right", value.right)
            .Number("bottom", value.bottom)
            .Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::get_Bounds, [](StandInController* self, RECT* value) {
        *value = self->bounds;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::put_IsVisible, [](StandInController* self, BOOL value) {
        // Kept for get_IsVisible, which has to agree with the last value set.
        self->visible = value;
        ViewReport("visible", self->id).Flag("value", value != FALSE).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::get_IsVisible, [](StandInController* self, BOOL* value) {
        *value = self->visible;
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::put_ZoomFactor, [](StandInController* self, double value) {
        // Sent with Real because a factor such as 1.25 would lose its fraction in Number.
        ViewReport("zoom", self->id).Real("value", value).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::MoveFocus, [](StandInController* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
        ViewReport("move-focus", self->id).Number("reason", reason).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::NotifyParentWindowPositionChanged, [](StandInController* self) {
        ViewReport("parent-position", self->id).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller::Close, [](StandInController* self) {
        // Closing only marks the controller. The current pointer still refers to it, so later
        // commands go on reaching its view until another controller is made.
        self->closed = true;
        ViewReport("close", self->id).Send();
        return S_OK;
    });
    Implement(&ICoreWebView2Controller2::put_DefaultBackgroundColor,
              [](StandInController* self, COREWEBVIEW2_COLOR colour) {
                  ViewReport("background", self->id)
                      .Number("a", colour.A)
                      .Number("r", colour.R)
                      .Number("g", colour.G)
                      .Number("b", colour.B)
                      .Send();
                  return S_OK;
              });
}

// A null reason or header text becomes an empty string, because a std::wstring cannot be built
// from a null pointer. A null body leaves the content empty, which a "resource" command reports as
// a null body.
StandInResponse::StandInResponse(IStream* body, int code, const wchar_t* reasonPhrase, const wchar_t* headerLines)
    : content(body), status(code), reason(reasonPhrase ? reasonPhrase : L""), headers(headerLines ? headerLines : L"")
{
    Offer(IID_ICoreWebView2WebResourceResponse);
}

StandInEnvironment::StandInEnvironment(int environmentId) : id(environmentId)
{
    Offer(IID_ICoreWebView2Environment);
    Implement(
        &ICoreWebView2Environment::CreateCoreWebView2Controller,
        [](StandInEnvironment* self, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            // Sent at the call itself, so the test sees the request before any report from the new
            // controller or its view.
            Report("create-controller").Number("environment", self->id).Send();
            // The program's window first becomes known here. Later controllers may pass a window
            // again, and WatchHandOffs then returns without wrapping.
            WatchHandOffs(parent);
            // Creation is asynchronous in WebView2, so the program gets its controller through the
            // handler and not when this call returns. The ComPtr holds the handler until then.
            PostToUi([parent, completed = ComPtr(handler)] {
                // The pointer is set before the handler is invoked, so the new controller is
                // already the current one while the program sets it up.
                current = new StandInController(++controllersMade, parent);
                if (completed) completed->Invoke(S_OK, current->As<ICoreWebView2Controller>());
            });
            return S_OK;
        });
    // The response is made at once, not posted, because a resource handler needs it in hand to
    // pass to put_Response before it returns. Its concrete type is the one that ResourceArgs casts
    // back to.
    Implement(&ICoreWebView2Environment::CreateWebResourceResponse,
              [](StandInEnvironment*, IStream* body, int status, LPCWSTR reason, LPCWSTR headers,
                 ICoreWebView2WebResourceResponse** made) {
                  *made = (new StandInResponse(body, status, reason, headers))->As<ICoreWebView2WebResourceResponse>();
                  return S_OK;
              });
}

StandInController* CurrentController() { return current; }

}  // namespace quillory::standin

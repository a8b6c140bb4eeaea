/*
 * Builds a chain of browser objects that exist from the start: the runtime holds an environment,
 * which holds a controller, which holds a view with its settings. A test can therefore set flags
 * and results on them before the application has been handed any. Within that chain they share the
 * runtime's log by reference, so the runtime has to outlive logged calls on the others. Creation
 * callbacks wait in pending fields and event handlers in vectors until a test runs them.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace quillory::testing {

// A fake browser runtime, environment, controller and view that write every call into one shared
// log, in order ("view.navigate https://...", "controller.visible false", ...). Each optional
// capability can be switched off, each creation step can fail, completions run when the test says
// so, and every event can be raised.
using CallLog = std::vector<std::string>;

// The numbered interfaces are private bases, because a class inherits privately unless told
// otherwise. Outside code reaches them through Settings3, Settings4 and Settings8, which is where
// the has flags take effect.
class FakeWebViewSettings final : public WebViewSettings, WebViewSettings3, WebViewSettings4, WebViewSettings8 {
public:
    explicit FakeWebViewSettings(CallLog& log) : log_(log) {}
    bool has3 = true, has4 = true, has8 = true;

    void SetIsScriptEnabled(bool on) override { Log("script", on); }
    void SetIsWebMessageEnabled(bool on) override { Log("web-message", on); }
    void SetAreDefaultScriptDialogsEnabled(bool on) override { Log("script-dialogs", on); }
    void SetIsStatusBarEnabled(bool on) override { Log("status-bar", on); }
    void SetAreDevToolsEnabled(bool on) override { Log("dev-tools", on); }
    void SetAreDefaultContextMenusEnabled(bool on) override { Log("context-menus", on); }
    void SetIsZoomControlEnabled(bool on) override { Log("zoom-control", on); }
    void SetIsBuiltInErrorPageEnabled(bool on) override { Log("error-page", on); }
    void SetAreBrowserAcceleratorKeysEnabled(bool on) override { Log("accelerator-keys", on); }
    void SetIsPasswordAutosaveEnabled(bool on) override { Log("password-autosave", on); }
    void SetIsGeneralAutofillEnabled(bool on) override { Log("autofill", on); }
    void SetIsReputationCheckingRequired(bool on) override { Log("reputation-checking", on); }

    // Null stands for a runtime that lacks this interface. Converting this to the private base is
    // allowed here because it happens inside the class.
    WebViewSettings3* Settings3() override { return has3 ? this : nullptr; }
    WebViewSettings4* Settings4() override { return has4 ? this : nullptr; }
    WebViewSettings8* Settings8() override { return has8 ? this : nullptr; }

private:
    // Log("script", false) writes "settings.script false".
    void Log(const char* name, bool on) { log_.push_back(std::string("settings.") + name + (on ? " true" : " false")); }
    CallLog& log_;
};

// The optional interfaces are private bases here too, so callers go through View3, View4 and
// View19 and have to cope with null.
class FakeWebView final : public WebView, WebView3, WebView4, WebView19 {
public:
    explicit FakeWebView(CallLog& log) : settings(log), log_(log) {}
    // Passes on a reference to ownLog_ before that member is constructed. This works because the
    // constructors just store the reference; writing to the log in one of them would touch an
    // object that is not yet alive.
    FakeWebView() : FakeWebView(ownLog_) {}

    // Turning hasSettings off only makes Settings() return null; the settings object itself still
    // exists.
    bool hasSettings = true, has3 = true, has4 = true, has19 = true;
    // Returned by Navigate after the URI has been logged, so a failed navigation still appears in
    // the log.
    HResult navigateResult = kOk;
    std::vector<std::string> posted;  // every JSON message, in order
    int collections = 0;

    // Stored handlers; the Raise functions call them with fake arguments.
    std::vector<WebViewHandler<WebMessageReceivedArgs>> webMessage;
    // Nothing in this class removes a handler, so registering twice makes one raise run both.
    std::vector<WebViewHandler<NavigationStartingArgs>> navigationStarting;
    std::vector<WebViewHandler<NewWindowRequestedArgs>> newWindow;
    std::vector<WebViewHandler<PermissionRequestedArgs>> permission;
    std::vector<WebViewHandler<WebResourceRequestedArgs>> webResource;
    std::vector<WebViewHandler<ProcessFailedArgs>> processFailed;
    std::vector<WebViewHandler<DownloadStartingArgs>> downloadStarting;
    std::vector<std::u16string> resourceFilters;
    FakeWebViewSettings settings;

    // A string message, or (nullopt) one that is not a string.
    void RaiseWebMessage(const std::optional<std::u16string>& message);
    // Returns whether the navigation was cancelled.
    bool RaiseNavigationStarting(std::u16string uri);
    bool RaiseNewWindowRequested();   // handled?
    bool RaisePermissionRequested();  // denied?
    bool RaiseDownloadStarting();     // cancelled?
    void RaiseProcessFailed(ProcessFailedKind kind);
    // The response the handlers set, or null.
    std::shared_ptr<WebResourceResponse> RaiseWebResourceRequested(std::u16string uri, std::u16string method);

    WebViewSettings* Settings() override;
    HResult Navigate(std::u16string_view uri) override;
    // Goes to posted and not to the log, so the log does not show when a message was sent relative
    // to other calls.
    void PostWebMessageAsJson(std::string_view json) override { posted.emplace_back(json); }
    void AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> h) override;
    void AddNavigationStarting(WebViewHandler<NavigationStartingArgs> h) override;
    void AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> h) override;
    void AddPermissionRequested(WebViewHandler<PermissionRequestedArgs> h) override;
    void AddWebResourceRequestedFilter(std::u16string_view pattern) override;
    void AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> h) override;
    void AddProcessFailed(WebViewHandler<ProcessFailedArgs> h) override;
    // Counted instead of logged, so extra collections do not disturb a test that compares the log.
    void CollectGarbage() override { ++collections; }
    void SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder) override;
    void TrySuspend() override { log_.push_back("view.try-suspend"); }
    void AddDownloadStarting(WebViewHandler<DownloadStartingArgs> h) override;
    void SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level) override;

    WebView3* View3() override { return has3 ? this : nullptr; }
    WebView4* View4() override { return has4 ? this : nullptr; }
    WebView19* View19() override { return has19 ? this : nullptr; }

private:
    // Used by the default constructor only; it stays empty when a log was passed in.
    CallLog ownLog_;
    CallLog& log_;
};

class FakeWebViewController final : public WebViewController, WebViewController2 {
public:
    // The view gets the same log, so controller and view calls appear in the order they were made.
    explicit FakeWebViewController(CallLog& log) : view(std::make_shared<FakeWebView>(log)), log_(log) {}
    bool has2 = true;
    std::shared_ptr<FakeWebView> view;

    // Hands out the same view each time with shared ownership, so a caller may keep it after the
    // controller is gone, as long as the log still exists.
    std::shared_ptr<WebView> GetWebView() override { return view; }
    void SetBounds(ViewBounds bounds) override;
    void SetIsVisible(bool visible) override;
    void SetZoomFactor(double factor) override;
    // Only logs. The view keeps working afterwards, so calls made after closing still show up.
    void Close() override { log_.push_back("controller.close"); }
    void MoveFocus() override { log_.push_back("controller.moveFocus"); }
    void NotifyParentWindowPositionChanged() override { log_.push_back("controller.notifyPositionChanged"); }
    void SetDefaultBackgroundColor(Colour colour) override;
    WebViewController2* Controller2() override { return has2 ? this : nullptr; }

private:
    CallLog& log_;
};

// A response as the fake environment made it.
struct FakeWebResourceResponse final : WebResourceResponse {
    // Sole owner of the file: a test that moves it out leaves null behind.
    std::unique_ptr<ReadableFile> body;
    std::int32_t status = 0;
    std::u16string reason;
    std::u16string headers;
};

class FakeWebViewEnvironment final : public WebViewEnvironment {
public:
    explicit FakeWebViewEnvironment(CallLog& log) : controller(std::make_shared<FakeWebViewController>(log)), log_(log)
    {
    }

    HResult createControllerResult = kOk;  // what CreateController returns at once
    HResult controllerResult = kOk;        // what its completion reports
    bool deliverController = true;         // whether the completion carries a controller
    std::shared_ptr<FakeWebViewController> controller;
    // Holds one callback at most: a second accepted CreateController before the completion
    // replaces the first, which then does not run.
    ControllerCreated pendingController;

    // Runs the stored controller completion; returns what it returned.
    HResult CompleteController();

    HResult CreateController(Window& parent, ControllerCreated completed) override;
    std::shared_ptr<WebResourceResponse> CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                   std::int32_t status, std::u16string_view reason,
                                                                   std::u16string_view headers) override;

private:
    CallLog& log_;
};

class FakeWebViewRuntime final : public WebViewRuntime {
public:
    // Declared before environment, whose initializer takes a reference to it. Members are built
    // top down and destroyed bottom up, so the log exists before the environment and goes after
    // this runtime's hold on it.
    CallLog log;
    HResult createEnvironmentResult = kOk;  // what CreateEnvironment returns at once
    HResult environmentResult = kOk;        // what its completion reports
    // When false the completion gets null, while the environment field below keeps its object for
    // the test.
    bool deliverEnvironment = true;
    std::shared_ptr<FakeWebViewEnvironment> environment = std::make_shared<FakeWebViewEnvironment>(log);
    EnvironmentCreated pendingEnvironment;
    std::u16string userDataFolder;
    WebViewEnvironmentOptions options;

    // Runs the parked callback once and returns its result, or kFail if none is waiting, as on a
    // second call in a row.
    HResult CompleteEnvironment();
    // Environment, then controller: the whole start-up as a runtime that answers at once.
    void CompleteAll();

    HResult CreateEnvironment(std::u16string_view folder, const WebViewEnvironmentOptions& opts,
                              EnvironmentCreated completed) override;
};

}  // namespace quillory::testing

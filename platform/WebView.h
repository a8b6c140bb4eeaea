#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/HtmlBuffer.h"
#include "platform/FileSystem.h"

namespace quillory {

class Window;

// The embedded browser: an environment that creates controllers, a controller that places a view in
// the main window, and the view that shows the reader page. Objects are shared (counted) references.
// Optional capabilities are reached through accessors that return null when an adapter lacks them;
// the core skips each step that needs a missing one.

using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline bool Failed(HResult result) { return result < 0; }

struct ViewBounds {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

enum class ProcessFailedKind {
    BrowserProcessExited,
    RenderProcessExited,
    RenderProcessUnresponsive,
    Other,  // frames, utilities, GPU and whatever else a runtime reports
};

enum class MemoryUsageTargetLevel { Normal, Low };

// Event arguments.

class WebMessageReceivedArgs {
public:
    // The page speaks in short commands (the longest, a link to open, stays under 8,300 units): a
    // longer message is a fault or an attack, and reads as no message before it is copied or
    // converted, so that the page cannot drive the host's memory up.
    static constexpr std::size_t kMaxUnits = 64 * 1024;

    virtual ~WebMessageReceivedArgs() = default;
    // False when the message is not a string or is longer than kMaxUnits UTF-16 units.
    [[nodiscard]] virtual bool TryGetWebMessageAsString(std::u16string& message) const = 0;
};

class NavigationStartingArgs {
public:
    virtual ~NavigationStartingArgs() = default;
    [[nodiscard]] virtual std::u16string Uri() const = 0;
    virtual void Cancel() = 0;
};

class NewWindowRequestedArgs {
public:
    virtual ~NewWindowRequestedArgs() = default;
    virtual void SetHandled() = 0;  // no window is opened
};

class PermissionRequestedArgs {
public:
    virtual ~PermissionRequestedArgs() = default;
    virtual void Deny() = 0;
};

class DownloadStartingArgs {
public:
    virtual ~DownloadStartingArgs() = default;
    virtual void Cancel() = 0;
};

class ProcessFailedArgs {
public:
    virtual ~ProcessFailedArgs() = default;
    [[nodiscard]] virtual ProcessFailedKind Kind() const = 0;
};

class WebResourceResponse {
public:
    virtual ~WebResourceResponse() = default;
};

class WebResourceRequestedArgs {
public:
    virtual ~WebResourceRequestedArgs() = default;
    [[nodiscard]] virtual std::u16string Uri() const = 0;
    [[nodiscard]] virtual std::u16string Method() const = 0;
    virtual void SetResponse(std::shared_ptr<WebResourceResponse> response) = 0;
};

// Settings of a view; the later groups are optional.

class WebViewSettings3 {
public:
    virtual ~WebViewSettings3() = default;
    virtual void SetAreBrowserAcceleratorKeysEnabled(bool enabled) = 0;
};

class WebViewSettings4 {
public:
    virtual ~WebViewSettings4() = default;
    virtual void SetIsPasswordAutosaveEnabled(bool enabled) = 0;
    virtual void SetIsGeneralAutofillEnabled(bool enabled) = 0;
};

class WebViewSettings8 {
public:
    virtual ~WebViewSettings8() = default;
    virtual void SetIsReputationCheckingRequired(bool required) = 0;
};

class WebViewSettings {
public:
    virtual ~WebViewSettings() = default;
    virtual void SetIsScriptEnabled(bool enabled) = 0;
    virtual void SetIsWebMessageEnabled(bool enabled) = 0;
    virtual void SetAreDefaultScriptDialogsEnabled(bool enabled) = 0;
    virtual void SetIsStatusBarEnabled(bool enabled) = 0;
    virtual void SetAreDevToolsEnabled(bool enabled) = 0;
    virtual void SetAreDefaultContextMenusEnabled(bool enabled) = 0;
    virtual void SetIsZoomControlEnabled(bool enabled) = 0;
    virtual void SetIsBuiltInErrorPageEnabled(bool enabled) = 0;

    virtual WebViewSettings3* Settings3() { return nullptr; }
    virtual WebViewSettings4* Settings4() { return nullptr; }
    virtual WebViewSettings8* Settings8() { return nullptr; }
};

// The view and its optional groups.

template <typename Args>
using WebViewHandler = std::function<void(Args&)>;

class WebView3 {
public:
    virtual ~WebView3() = default;
    // Serves `folder` under https://host/, refusing cross-origin use of its files.
    virtual void SetVirtualHostNameToFolderMapping(std::u16string_view host, std::u16string_view folder) = 0;
    // Asks the view to suspend; the outcome is not reported. Making it visible resumes it.
    virtual void TrySuspend() = 0;
};

class WebView4 {
public:
    virtual ~WebView4() = default;
    virtual void AddDownloadStarting(WebViewHandler<DownloadStartingArgs> handler) = 0;
};

class WebView19 {
public:
    virtual ~WebView19() = default;
    virtual void SetMemoryUsageTargetLevel(MemoryUsageTargetLevel level) = 0;
};

class WebView {
public:
    virtual ~WebView() = default;

    virtual WebViewSettings* Settings() = 0;  // null when it cannot be had
    virtual HResult Navigate(std::u16string_view uri) = 0;
    // Posts one JSON message (valid UTF-8) that the page receives as a parsed object.
    virtual void PostWebMessageAsJson(std::string_view json) = 0;
    // The same for a message its sender has finished with: a view that sends it on later may keep
    // the buffer itself instead of a copy.
    virtual void PostOwnedWebMessageAsJson(HtmlBuffer json) { PostWebMessageAsJson(json.view()); }

    // Handlers stay attached for the life of the view.
    virtual void AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs> handler) = 0;
    virtual void AddNavigationStarting(WebViewHandler<NavigationStartingArgs> handler) = 0;
    virtual void AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs> handler) = 0;
    virtual void AddPermissionRequested(WebViewHandler<PermissionRequestedArgs> handler) = 0;
    // Requests whose URI matches one of the filters (a '*' matches any run) reach the handler.
    virtual void AddWebResourceRequestedFilter(std::u16string_view uriPattern) = 0;
    virtual void AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs> handler) = 0;
    virtual void AddProcessFailed(WebViewHandler<ProcessFailedArgs> handler) = 0;

    // Has the page's engine free what nothing reaches any more, now rather than when it next gets
    // round to it; the outcome is not reported.
    virtual void CollectGarbage() = 0;

    virtual WebView3* View3() { return nullptr; }
    virtual WebView4* View4() { return nullptr; }
    virtual WebView19* View19() { return nullptr; }
};

// The controller places the view in the window.

class WebViewController2 {
public:
    virtual ~WebViewController2() = default;
    virtual void SetDefaultBackgroundColor(Colour colour) = 0;
};

class WebViewController {
public:
    virtual ~WebViewController() = default;
    virtual std::shared_ptr<WebView> GetWebView() = 0;
    virtual void SetBounds(ViewBounds bounds) = 0;
    virtual void SetIsVisible(bool visible) = 0;
    virtual void SetZoomFactor(double factor) = 0;
    virtual void Close() = 0;
    // Gives the view the keyboard focus, as the program rather than the user's Tab key does.
    virtual void MoveFocus() = 0;
    // Tells the view that its window moved, so that what it draws outside itself (the pop-up of a
    // drop-down list) opens where the page now is.
    virtual void NotifyParentWindowPositionChanged() = 0;

    virtual WebViewController2* Controller2() { return nullptr; }
};

using ControllerCreated = std::function<HResult(HResult result, std::shared_ptr<WebViewController> controller)>;

class WebViewEnvironment {
public:
    virtual ~WebViewEnvironment() = default;
    // The completion may run later, from the event loop.
    virtual HResult CreateController(Window& parent, ControllerCreated completed) = 0;
    // A response with an optional body (the open file is handed over), a status, its reason phrase
    // and headers separated by CR LF.
    virtual std::shared_ptr<WebResourceResponse> CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                           std::int32_t status,
                                                                           std::u16string_view reason,
                                                                           std::u16string_view headers) = 0;
};

struct WebViewEnvironmentOptions {
    std::u16string additionalBrowserArguments;
    bool enableTrackingPrevention = true;
};

using EnvironmentCreated = std::function<HResult(HResult result, std::shared_ptr<WebViewEnvironment> environment)>;

// The installed browser runtime, which creates environments.
class WebViewRuntime {
public:
    virtual ~WebViewRuntime() = default;
    // A failure result means the request was not accepted and `completed` will not run.
    virtual HResult CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                                      EnvironmentCreated completed) = 0;
};

}  // namespace quillory

/*
 * Sets a view's settings, zoom, background and host mapping, then attaches its event handlers.
 * Handlers that act on the application pass through WhileCurrent, which ties them to the view they
 * were attached to. Those for new windows, permissions and downloads only refuse, so they are
 * attached directly and hold for a replaced view as well.
 */
#include <memory>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "protocol/HostNames.h"
#include "settings/SystemTheme.h"
#include "settings/ThemeColours.h"
#include "state/QuilloryApp.h"
#include "webview/NavigationPolicy.h"

namespace quillory {

namespace {

// Handlers that act on the application are dropped when their view is no longer the current
// one: a view being torn down for re-creation may still deliver an event.
template <typename Args, typename Handle>
WebViewHandler<Args> WhileCurrent(QuilloryApp* app, std::weak_ptr<WebView> view, Handle handle)
{
    // The view is held weakly because a shared pointer inside its own handler could keep it alive
    // after RecreateWebView resets webView. The application is a plain pointer, so it must outlive
    // the handler.
    return [app, view = std::move(view), handle](Args& args) {
        // An expired view locks to null, which would equal a reset webView; the null test drops
        // events in that state.
        if (app->webView == nullptr || app->webView != view.lock()) return;
        handle(*app, args);
    };
}

void ApplySettings(WebViewSettings& settings)
{
    settings.SetIsScriptEnabled(true);
    // WebMessageReceived is raised only with this on, and it is how the page's messages reach
    // OnWebMessage.
    settings.SetIsWebMessageEnabled(true);
    settings.SetAreDefaultScriptDialogsEnabled(false);
    settings.SetIsStatusBarEnabled(false);
    settings.SetAreDevToolsEnabled(false);
    settings.SetAreDefaultContextMenusEnabled(true);
    settings.SetIsZoomControlEnabled(false);
}

void ApplyOptionalSettings(WebViewSettings& settings)
{
    if (WebViewSettings3* settings3 = settings.Settings3()) settings3->SetAreBrowserAcceleratorKeysEnabled(false);
    if (WebViewSettings4* settings4 = settings.Settings4()) {
        settings4->SetIsPasswordAutosaveEnabled(false);
        settings4->SetIsGeneralAutofillEnabled(false);
    }
    if (WebViewSettings8* settings8 = settings.Settings8()) settings8->SetIsReputationCheckingRequired(false);
}

}  // namespace

// The page zooms itself (the zoom setting), so the controller stays at 1.0 and the view's own zoom
// control is off. Steps that need a capability the view lacks are skipped.
void QuilloryApp::ConfigureWebView()
{
    if (controller == nullptr || webView == nullptr) return;

    WebViewSettings* settings = webView->Settings();
    if (settings != nullptr) ApplySettings(*settings);
    controller->SetZoomFactor(1.0);
    if (settings != nullptr) {
        settings->SetIsBuiltInErrorPageEnabled(false);
        ApplyOptionalSettings(*settings);
    }

    if (WebViewController2* controller2 = controller->Controller2()) {
        controller2->SetDefaultBackgroundColor(
            ThemeBackgroundColor(EffectiveTheme(theme, SystemUsesDarkTheme(instance.user))));
    }
    if (WebView3* view3 = webView->View3()) {
        view3->SetVirtualHostNameToFolderMapping(Utf8ToWide(kApplicationHostName),
                                                 JoinPath(executableFolder, u"assets", instance.files.Syntax()));
    }

    QuilloryApp* app = this;
    const std::weak_ptr<WebView> view = webView;
    webView->AddWebMessageReceived(
        WhileCurrent<WebMessageReceivedArgs>(app, view, [](QuilloryApp& current, WebMessageReceivedArgs& args) {
            std::u16string message;
            if (args.TryGetWebMessageAsString(message)) current.OnWebMessage(message);
        }));
    // Not wrapped in WhileCurrent, so a replaced view still has its navigations checked. It merely
    // counts as not yet sent to the reader page: about:blank passes, another site is cancelled.
    webView->AddNavigationStarting([app, view](NavigationStartingArgs& args) {
        HandleNavigationStarting(args, app->readerPageRequested && app->webView == view.lock());
    });
    webView->AddNewWindowRequested(HandleNewWindowRequested);
    webView->AddPermissionRequested(HandlePermissionRequested);
    // WebResourceRequested is raised only for URLs that match a filter. The wildcard takes in more
    // than registered hosts, such as the label d012, and ServeDocumentResource refuses those.
    webView->AddWebResourceRequestedFilter(u"https://*" + Utf8ToWide(kDocumentHostSuffix) + u"/*");
    webView->AddWebResourceRequested(WhileCurrent<WebResourceRequestedArgs>(
        app, view, [](QuilloryApp& current, WebResourceRequestedArgs& args) { current.ServeDocumentResource(args); }));
    webView->AddProcessFailed(WhileCurrent<ProcessFailedArgs>(
        app, view, [](QuilloryApp& current, ProcessFailedArgs& args) { current.HandleProcessFailed(args); }));
    if (WebView4* view4 = webView->View4()) view4->AddDownloadStarting(HandleDownloadStarting);
}

}  // namespace quillory

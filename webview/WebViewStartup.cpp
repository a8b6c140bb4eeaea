#include <tuple>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "protocol/HostNames.h"
#include "settings/InterfaceLanguage.h"
#include "settings/SystemTheme.h"
#include "settings/ThemeColours.h"
#include "state/QuilloryApp.h"
#include "webview/BrowserArguments.h"

namespace quillory {

namespace {

// The three start-up failures are the only errors the reader shows outside its page: without a
// view there is no page to show them in. Nothing is retried; the window stays open and empty.
void ShowStartupError(QuilloryApp& app, const LocalizedSentence& text)
{
    if (app.hwnd == nullptr) return;
    const std::string_view language = app.InterfaceLanguage();
    app.hwnd->ShowMessageBox(LocalizedText(text, language),
                             LocalizedText(LocalizedTextId::StartFailureCaption, language));
}

// The runtime keeps its profile per user; without a local application data folder it goes beside
// the executable. The same folder is used again when the view is re-created.
std::u16string UserDataFolder(QuilloryApp& app)
{
    const PathSyntax syntax = app.instance.files.Syntax();
    std::u16string base = app.instance.user.LocalAppDataFolder().value_or(std::u16string());
    if (base.empty()) base = app.executableFolder;
    return JoinPath(JoinPath(base, u"Quillory", syntax), u"WebView2", syntax);
}

}  // namespace

// Every step hands over to a completion that the runtime calls later from the event loop; the
// background variable lets the runtime paint its first frames in the theme colour before the
// controller exists, and is taken away again as soon as the controller result is in.
void QuilloryApp::InitializeWebView()
{
    const std::u16string userDataFolder = UserDataFolder(*this);
    // A folder that cannot be made fails the environment, which says so to the user.
    SystemError ignored = 0;
    std::ignore = instance.files.CreateFolders(userDataFolder, ignored);

    const Colour colour = ThemeBackgroundColor(EffectiveTheme(theme, SystemUsesDarkTheme(instance.user)));
    instance.environment.Set(kDefaultBackgroundVariable, DefaultBackgroundValue(colour));

    WebViewEnvironmentOptions options;
    options.additionalBrowserArguments = BrowserArguments(instance.environment);
    options.enableTrackingPrevention = false;

    QuilloryApp* app = this;
    const HResult result = instance.webViewRuntime.CreateEnvironment(
        userDataFolder, options, [app](HResult completed, std::shared_ptr<WebViewEnvironment> created) {
            return app->OnEnvironmentCreated(completed, std::move(created));
        });
    if (Failed(result)) {
        ShowStartupError(*this, instance.wording.runtimeInitializationFailed);
        return;
    }
    browserStarting = true;
    RenderActiveTabAhead();
}

HResult QuilloryApp::OnEnvironmentCreated(HResult result, std::shared_ptr<WebViewEnvironment> created)
{
    if (Failed(result) || created == nullptr) {
        ShowStartupError(*this, instance.wording.webViewRuntimeMissing);
        return result;
    }
    environment = std::move(created);
    if (hwnd == nullptr) return kFail;

    // A controller that arrives after its environment was replaced (the view was torn down again
    // while it was pending) belongs to nothing: it is closed and dropped.
    QuilloryApp* app = this;
    const std::weak_ptr<WebViewEnvironment> requestedBy = environment;
    return environment->CreateController(
        *hwnd, [app, requestedBy](HResult completed, std::shared_ptr<WebViewController> made) {
            if (app->environment == nullptr || app->environment != requestedBy.lock()) {
                if (made != nullptr) made->Close();
                return kOk;
            }
            return app->OnControllerCreated(completed, std::move(made));
        });
}

HResult QuilloryApp::OnControllerCreated(HResult result, std::shared_ptr<WebViewController> created)
{
    instance.environment.Remove(kDefaultBackgroundVariable);
    if (Failed(result) || created == nullptr) {
        ShowStartupError(*this, instance.wording.readerSurfaceFailed);
        return result;
    }
    controller = std::move(created);
    webView = controller->GetWebView();

    ConfigureWebView();
    UpdateWebViewBounds();
    // The window took the keyboard before the view was there; a minimized one hands it over on
    // restore.
    if (minimized) {
        controller->SetIsVisible(false);
    } else {
        controller->MoveFocus();
    }
    NavigateToReaderPage();
    return kOk;
}

void QuilloryApp::UpdateWebViewBounds()
{
    if (controller == nullptr || hwnd == nullptr) return;
    const ClientSize size = hwnd->GetClientSize();
    controller->SetBounds({0, 0, size.width, size.height});
}

// The page announces itself with "ready"; until then nothing is posted to it.
void QuilloryApp::NavigateToReaderPage()
{
    if (webView == nullptr) return;
    pageReady = false;
    readerPageRequested = true;
    const std::u16string url =
        u"https://" + Utf8ToWide(kApplicationHostName) + u"/reader.html?lang=" + Utf8ToWide(InterfaceLanguage());
    webView->Navigate(url);
}

}  // namespace quillory

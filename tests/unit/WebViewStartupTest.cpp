/*
 * Checks how the web view is started, from the profile folder and browser arguments to the first
 * navigation. InitializeWebView asks for an environment, its result asks for a controller, and the
 * controller's result configures the view and loads the reader page. Some tests deliver these
 * results one at a time to see what happens at each stage, and others call Start to run through
 * them all. One call log records the order, while changes to environment variables are kept in a
 * list of their own. The remaining tests make a stage fail or take an optional interface away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "tests/fakes/WebViewHarness.h"

namespace quillory {
namespace {

using testing::CallLog;
using testing::WebViewHarness;

// The value is the light background as alpha, red, green and blue in hex, the form in which the
// variable takes it.
constexpr char kBackgroundSet[] = "set WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FFFAF9F7";
constexpr char kBackgroundRemoved[] = "remove WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

TEST(WebViewStartup, CreatesConfiguresSizesAndNavigatesInOrder)
{
    WebViewHarness h;
    h.app.InitializeWebView();
    // The variable has to be set before the environment is created. It stays through the
    // environment's result and is removed once the controller has arrived, as the next two checks
    // show.
    EXPECT_EQ(h.fakes.environment.calls, (std::vector<std::string>{kBackgroundSet}));
    h.fakes.webViewRuntime.CompleteEnvironment();
    EXPECT_EQ(h.fakes.environment.calls, (std::vector<std::string>{kBackgroundSet}));
    h.fakes.webViewRuntime.environment->CompleteController();
    EXPECT_EQ(h.fakes.environment.calls, (std::vector<std::string>{kBackgroundSet, kBackgroundRemoved}));

    // The order matters as much as the calls. Settings, the host mapping and the event handlers
    // all come before the navigation, so the first page already loads under them. The mapping in
    // particular must exist by then, because the reader page lives on that host.
    EXPECT_EQ(h.Log(), (CallLog{
                           "runtime.create-environment",
                           "environment.create-controller",
                           "settings.script true",
                           "settings.web-message true",
                           "settings.script-dialogs false",
                           "settings.status-bar false",
                           "settings.dev-tools false",
                           "settings.context-menus true",
                           "settings.zoom-control false",
                           "controller.zoom 1.000000",
                           "settings.error-page false",
                           "settings.accelerator-keys false",
                           "settings.password-autosave false",
                           "settings.autofill false",
                           "settings.reputation-checking false",
                           "controller.background 250,249,247,255",
                           "view.map app.quillory.invalid C:\\Program\\Quillory\\assets",
                           "view.add web-message",
                           "view.add navigation-starting",
                           "view.add new-window",
                           "view.add permission",
                           "view.add resource-filter https://*.docs.quillory.invalid/*",
                           "view.add web-resource",
                           "view.add process-failed",
                           "view.add download-starting",
                           "controller.bounds 0,0 1120x820",
                           "controller.moveFocus",
                           "view.navigate https://app.quillory.invalid/reader.html?lang=en",
                       }));
    EXPECT_EQ(h.fakes.webViewRuntime.userDataFolder, u"C:\\Users\\Ann\\AppData\\Local\\Quillory\\WebView2");
    EXPECT_FALSE(h.fakes.webViewRuntime.options.enableTrackingPrevention);
    EXPECT_EQ(h.app.webView.get(), &h.View());
    // A finished start is not a ready page; the flag waits for the page's own message.
    EXPECT_FALSE(h.app.pageReady);
}

TEST(WebViewStartup, UserDataFolderIsCreatedAndFallsBackToTheExecutableFolder)
{
    struct Case {
        // Unset and empty are separate cases, and both must lead to the folder of the executable.
        // Joining onto an empty string would give a path with no root.
        std::optional<std::u16string> localAppData;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"D:\\Local", u"D:\\Local\\Quillory\\WebView2"},
        {std::nullopt, u"C:\\Program\\Quillory\\Quillory\\WebView2"},
        {u"", u"C:\\Program\\Quillory\\Quillory\\WebView2"},
    };
    for (const Case& c : cases) {
        WebViewHarness h;
        h.fakes.user.localAppData = c.localAppData;
        // Only the first step runs, so the folder must already exist when the environment is
        // requested.
        h.app.InitializeWebView();
        EXPECT_EQ(h.fakes.webViewRuntime.userDataFolder, c.expected);
        FileAttributes attributes;
        SystemError error = 0;
        // Shows that the folder was really made and not just named in the request.
        EXPECT_TRUE(h.fakes.files.GetAttributes(c.expected, attributes, error) && attributes.isDirectory)
            << WideToUtf8(c.expected);
    }
}

TEST(WebViewStartup, BackgroundFollowsTheEffectiveTheme)
{
    // The two strings give one color in two forms. The variable has alpha first and in hex, the
    // log has it last and in decimal: FF0E0D0B is 14, 13, 11 with alpha 255.
    struct Case {
        Theme theme;
        bool systemDark;
        std::string variable;
        std::string background;
    };
    // The first row has a dark desktop under a light theme, so the setting must win. The two
    // System rows differ only in the desktop's preference, and the color follows it.
    const Case cases[] = {
        {Theme::Light, true, "FFFAF9F7", "250,249,247,255"},
        {Theme::System, false, "FFFAF9F7", "250,249,247,255"},
        {Theme::System, true, "FF0E0D0B", "14,13,11,255"},
        {Theme::Dusk, false, "FF221E19", "34,30,25,255"},
    };
    for (const Case& c : cases) {
        WebViewHarness h;
        h.app.theme = c.theme;
        h.fakes.user.prefersDark = c.systemDark;
        h.Start();
        // One set and one remove for the whole start. A variable left behind would be inherited by
        // processes started later.
        const std::vector<std::string> expected = {"set WEBVIEW2_DEFAULT_BACKGROUND_COLOR=" + c.variable,
                                                   kBackgroundRemoved};
        EXPECT_EQ(h.fakes.environment.calls, expected);
        EXPECT_NE(std::find(h.Log().begin(), h.Log().end(), "controller.background " + c.background), h.Log().end())
            << c.background;
        EXPECT_FALSE(h.fakes.environment.Get(u"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"));
    }
}

TEST(WebViewStartup, TestPortIsAppendedOnlyForOneToFiveDigits)
{
    // Expected in full and in this order in every case, whatever the port variable holds.
    const std::u16string fixed =
        u"--disable-background-networking --disable-component-update --disable-sync --no-first-run "
        u"--disk-cache-size=1048576 --media-cache-size=1048576 --disable-gpu --disable-software-rasterizer "
        u"--enable-features=NetworkServiceInProcess2";
    const std::u16string debugging = u" --remote-allow-origins=* --remote-debugging-port=";
    struct Case {
        std::optional<std::u16string> port;
        std::u16string expected;
    };
    // Only the number of digits and the digits themselves are checked. The text is then passed on
    // as it stands, so "00099" keeps its zeros. A value with anything else in it is dropped whole
    // and not cut at the first odd character, which is why "9222 --x" adds no argument.
    const Case cases[] = {
        {u"9222", fixed + debugging + u"9222"},
        {u"0", fixed + debugging + u"0"},
        {u"00099", fixed + debugging + u"00099"},
        {u"99999", fixed + debugging + u"99999"},
        {u"123456", fixed},
        {u"92a2", fixed},
        {u"9222 --x", fixed},
        {u"\uFF19\uFF12", fixed},  // full-width digits
        {u"", fixed},
        {std::nullopt, fixed},
    };
    for (const Case& c : cases) {
        WebViewHarness h;
        // With no value the variable is left unset, which is a different case from the empty
        // string in the row above it.
        if (c.port) h.fakes.environment.variables[u"QUILLORY_TEST_DEVTOOLS_PORT"] = *c.port;
        h.app.InitializeWebView();
        EXPECT_EQ(h.fakes.webViewRuntime.options.additionalBrowserArguments, c.expected)
            << WideToUtf8(c.port.value_or(u"(unset)"));
    }
}

TEST(WebViewStartup, EachFailurePointShowsOneBoxInTheInterfaceLanguage)
{
    // Five places where the start can stop: the request for an environment fails at once, its
    // result is an error, its result is fine but brings no object, and the last two again for the
    // controller.
    enum class Point { CreateEnvironment, EnvironmentResult, NoEnvironment, ControllerResult, NoController };
    struct Case {
        Point point;
        LanguageSetting language;
        std::string box;
        // Rows that leave this out get the Windows texts; only the Linux rows name their wording.
        const SystemWording& wording = WindowsWording();
    };
    // The first half of each box depends on the language alone; the second half also depends on
    // the point of failure and the platform.
    const std::string en = "window.message-box Quillory could not start: ";
    const std::string zh = "window.message-box Quillory 无法启动: ";
    const std::string ja = "window.message-box Quillory を起動できませんでした: ";
    const Case cases[] = {
        {Point::CreateEnvironment, LanguageSetting::En, en + "Quillory could not initialize the WebView2 Runtime."},
        {Point::CreateEnvironment, LanguageSetting::ZhCn, zh + "Quillory 无法初始化 WebView2 运行时。"},
        {Point::CreateEnvironment, LanguageSetting::Ja,
         ja + "Quillory は WebView2 ランタイムを初期化できませんでした。"},
        {Point::EnvironmentResult, LanguageSetting::En,
         en + "Quillory needs the Microsoft Edge WebView2 Runtime. Install or repair WebView2, then try again."},
        {Point::NoEnvironment, LanguageSetting::ZhCn,
         zh + "Quillory 需要 Microsoft Edge WebView2 运行时。请安装或修复 WebView2，然后重试。"},
        {Point::EnvironmentResult, LanguageSetting::Ja,
         ja + "Quillory には Microsoft Edge WebView2 ランタイムが必要です。WebView2 "
              "をインストールまたは修復してから、もう一度お試しください。"},
        {Point::ControllerResult, LanguageSetting::En, en + "Windows could not create Quillory's reader surface."},
        {Point::NoController, LanguageSetting::ZhCn, zh + "Windows 无法创建 Quillory 的阅读界面。"},
        {Point::ControllerResult, LanguageSetting::Ja, ja + "Windows は Quillory の表示領域を作成できませんでした。"},
        {Point::CreateEnvironment, LanguageSetting::En,
         en + "Quillory could not prepare a profile folder for Chromium.", LinuxWording()},
        {Point::EnvironmentResult, LanguageSetting::Ja,
         ja + "Quillory は Chromium を起動できませんでした。chromium パッケージをインストールまたは修復してから、"
              "もう一度お試しください。",
         LinuxWording()},
        {Point::NoEnvironment, LanguageSetting::En,
         en + "Quillory could not start Chromium. Install or repair the chromium package, then try again.",
         LinuxWording()},
        {Point::NoController, LanguageSetting::ZhCn, zh + "Chromium 无法打开 Quillory 的阅读窗口。", LinuxWording()},
    };
    for (const Case& c : cases) {
        WebViewHarness h;
        h.fakes.wording = c.wording;
        h.app.language = c.language;
        auto& runtime = h.fakes.webViewRuntime;
        // Every switch is set for every case, and just the one that belongs to the point fails.
        runtime.createEnvironmentResult = c.point == Point::CreateEnvironment ? kFail : kOk;
        runtime.environmentResult = c.point == Point::EnvironmentResult ? kFail : kOk;
        // The result code stays kOk here, so the app has to check the object as well as the code.
        runtime.deliverEnvironment = c.point != Point::NoEnvironment;
        runtime.environment->controllerResult = c.point == Point::ControllerResult ? kFail : kOk;
        runtime.environment->deliverController = c.point != Point::NoController;
        h.Start();

        const auto boxes = std::count_if(h.Log().begin(), h.Log().end(), [](const std::string& call) {
            return call.starts_with("window.message-box");
        });
        EXPECT_EQ(boxes, 1) << c.box;
        // The box is the last entry, so nothing goes on with the start after it has been shown.
        EXPECT_EQ(h.Log().back(), c.box);
        EXPECT_EQ(h.app.webView, nullptr);
        // The variable stays set until a controller result arrives.
        const bool controllerAnswered = c.point == Point::ControllerResult || c.point == Point::NoController;
        // For the three points before the controller the variable must still be there; for the two
        // controller points it must be gone, even though the controller failed.
        EXPECT_EQ(h.fakes.environment.Get(u"WEBVIEW2_DEFAULT_BACKGROUND_COLOR").has_value(), !controllerAnswered);
    }
}

TEST(WebViewStartup, SilentFailuresShowNothingAndLeaveTheWindowEmpty)
{
    WebViewHarness refused;
    // The request for a controller fails at once, so no result will follow. Unlike a failed
    // request for an environment, this shows no box.
    refused.fakes.webViewRuntime.environment->createControllerResult = kFail;
    refused.Start();
    EXPECT_EQ(refused.Log(), (CallLog{"runtime.create-environment", "environment.create-controller"}));

    WebViewHarness lacking;
    // Takes away the settings and the newer interfaces of view and controller, and makes the
    // navigation fail as well.
    lacking.View().hasSettings = false;
    lacking.View().has3 = false;
    lacking.View().has4 = false;
    lacking.Controller().has2 = false;
    lacking.View().navigateResult = kFail;
    lacking.Start();
    // Compared with a full start, the settings, the background, the host mapping and the download
    // handler are missing. What remains keeps its order, and the failed navigation at the end
    // brings up no box.
    EXPECT_EQ(lacking.Log(), (CallLog{
                                 "runtime.create-environment",
                                 "environment.create-controller",
                                 "controller.zoom 1.000000",
                                 "view.add web-message",
                                 "view.add navigation-starting",
                                 "view.add new-window",
                                 "view.add permission",
                                 "view.add resource-filter https://*.docs.quillory.invalid/*",
                                 "view.add web-resource",
                                 "view.add process-failed",
                                 "controller.bounds 0,0 1120x820",
                                 "controller.moveFocus",
                                 "view.navigate https://app.quillory.invalid/reader.html?lang=en",
                             }));
}

TEST(WebViewStartup, OptionalSettingGroupsAreSkippedOneByOne)
{
    WebViewHarness h;
    // Two groups are missing, one in the middle and one at the end. The groups between them must
    // still be applied, so a missing one may not end the sequence.
    h.View().settings.has3 = false;
    h.View().settings.has8 = false;
    h.Start();
    // Looks for an exact log entry, so it checks the value that was set as well as the call.
    const auto has = [&](const char* call) { return std::find(h.Log().begin(), h.Log().end(), call) != h.Log().end(); };
    EXPECT_FALSE(has("settings.accelerator-keys false"));
    EXPECT_TRUE(has("settings.password-autosave false"));
    EXPECT_TRUE(has("settings.autofill false"));
    EXPECT_FALSE(has("settings.reputation-checking false"));
}

// A minimized window has nothing to give the keyboard to; its restore does that.
TEST(WebViewStartup, MinimizedWindowGetsAnInvisibleViewThatStillLoads)
{
    WebViewHarness h;
    h.app.minimized = true;
    h.app.language = LanguageSetting::Ja;
    h.Start();
    // The last three entries show what differs: the view is hidden and no focus is moved, but the
    // bounds are set and the page loads. The page address also takes its language from the
    // setting.
    const CallLog tail(h.Log().end() - 3, h.Log().end());
    EXPECT_EQ(tail, (CallLog{"controller.bounds 0,0 1120x820", "controller.visible false",
                             "view.navigate https://app.quillory.invalid/reader.html?lang=ja"}));
}

TEST(WebViewStartup, BoundsFollowTheClientAreaOnceAControllerExists)
{
    WebViewHarness h;
    // Before a controller and a view exist both calls must do nothing; a window can be resized
    // that early.
    h.app.UpdateWebViewBounds();
    h.app.NavigateToReaderPage();
    EXPECT_TRUE(h.Log().empty());

    h.Start();
    h.Log().clear();
    // The size is read from the window at the time of the call, and the origin stays at 0,0.
    h.window.size = {640, 480};
    h.app.UpdateWebViewBounds();
    EXPECT_EQ(h.Log(), (CallLog{"controller.bounds 0,0 640x480"}));
}

}  // namespace
}  // namespace quillory

/*
 * Checks what a running web view may do and how the app recovers when it fails. The harness starts
 * a fake view, the tests raise its events by hand, and the shared call log shows how the app
 * responded. A failed render process is answered by navigating to the reader page again. A failed
 * browser process is answered by posting a request to the window, which leads to RecreateWebView
 * outside the event handler. The later tests cover events and results that arrive from a view or
 * environment already replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/TextConversion.h"
#include "tests/fakes/WebViewHarness.h"
#include "webview/NavigationPolicy.h"

namespace quillory {
namespace {

using testing::CallLog;
using testing::FakeWebViewEnvironment;
using testing::WebViewHarness;

// The log entry for one load of the reader page; counting it counts the recoveries made by
// navigation.
constexpr char kReaderPage[] = "view.navigate https://app.quillory.invalid/reader.html?lang=en";

// A started view with an empty log.
class WebViewPolicy : public ::testing::Test {
protected:
    // Both logs are emptied after the start, so a test sees only the calls it causes itself.
    void SetUp() override
    {
        h.Start();
        h.Log().clear();
        h.window.calls.clear();
    }

    auto Count(const std::string& call) { return std::count(h.Log().begin(), h.Log().end(), call); }

    WebViewHarness h;
};

// The blank page passes the rule, and the view starts there; a view already sent to the reader page
// is kept from it.
TEST_F(WebViewPolicy, NavigationStaysUnderTheApplicationHost)
{
    // The flag blank marks addresses that the rule allows but that a started view must still
    // cancel.
    struct Case {
        std::u16string uri;
        bool allowed;
        bool blank;
    };
    // Scheme and host match in either case, but the slash after the host is required; without it a
    // longer host that begins with the same text would pass. The blank page is matched as a
    // prefix, so "about:blankX" passes too. The host that serves document folders is no target for
    // navigation.
    const Case cases[] = {
        {u"https://app.quillory.invalid/reader.html?lang=ja#top", true, false},
        {u"https://app.quillory.invalid/", true, false},
        {u"HTTPS://App.Quillory.INVALID/css/reader.css", true, false},
        {u"about:blank", true, true},
        {u"about:blankX", true, true},
        {u"ABOUT:BLANK#frag", true, true},
        {u"about:blan", false, false},
        {u"https://app.quillory.invalid", false, false},
        {u"https://app.quillory.invalid.example.com/", false, false},
        {u"https://app.quillory.invalidx/", false, false},
        {u"http://app.quillory.invalid/reader.html", false, false},
        {u"https://d1.docs.quillory.invalid/a.png", false, false},
        {u"https://example.com/", false, false},
        {u"file:///C:/Docs/a.md", false, false},
        {u"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAllowedNavigation(c.uri), c.allowed) << WideToUtf8(c.uri);
        // The event returns true when the navigation is cancelled. For "about:blank" the rule says
        // allowed, yet blank makes the expected result true.
        EXPECT_EQ(h.View().RaiseNavigationStarting(c.uri), !c.allowed || c.blank) << WideToUtf8(c.uri);
    }
    EXPECT_TRUE(h.Log().empty());
}

TEST_F(WebViewPolicy, WindowsPermissionsAndDownloadsAreRefused)
{
    // True means refused. The empty logs below show that nothing else is done in place of the
    // refused request.
    EXPECT_TRUE(h.View().RaiseNewWindowRequested());
    EXPECT_TRUE(h.View().RaisePermissionRequested());
    EXPECT_TRUE(h.View().RaiseDownloadStarting());
    EXPECT_TRUE(h.Log().empty());
    EXPECT_TRUE(h.window.calls.empty());
}

TEST_F(WebViewPolicy, OnlyStringMessagesReachTheCommands)
{
    // Stands for a message that is not a string. It must be dropped before any command is looked
    // up.
    h.View().RaiseWebMessage(std::nullopt);
    EXPECT_FALSE(h.app.pageReady);
    EXPECT_TRUE(h.View().posted.empty());

    h.View().RaiseWebMessage(u"ready");
    EXPECT_TRUE(h.app.pageReady);
    EXPECT_FALSE(h.View().posted.empty());
}

TEST_F(WebViewPolicy, AtMostThreeFailuresAreActedOnPerMinute)
{
    auto& clock = h.fakes.clock;
    for (int i = 0; i < 3; ++i) {
        // Each failure clears the flag, so it is set again to prove that the next failure clears
        // it too.
        h.app.pageReady = true;
        h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
        EXPECT_FALSE(h.app.pageReady);
        // The three failures fall at 0, 10 and 20 seconds, all within one window.
        clock.now += 10'000;
    }
    EXPECT_EQ(Count(kReaderPage), 3);

    // Kinds that are not exits neither act nor count.
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessUnresponsive);
    h.View().RaiseProcessFailed(ProcessFailedKind::Other);
    EXPECT_EQ(h.app.failureCount, 3u);

    // The fourth and fifth exits in the window are ignored whatever their kind: no navigation, and
    // no request posted to create the view again.
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    h.View().RaiseProcessFailed(ProcessFailedKind::BrowserProcessExited);
    EXPECT_EQ(Count(kReaderPage), 3);
    EXPECT_TRUE(h.window.calls.empty());

    // 60,000 ms after the window opened it is still the same window; one more and a new one opens.
    clock.now = h.app.failureWindowStart + 60'000;
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    EXPECT_EQ(Count(kReaderPage), 3);
    clock.now += 1;
    h.View().RaiseProcessFailed(ProcessFailedKind::BrowserProcessExited);
    // A browser exit can't be answered by navigating, since the view is gone with its process, so
    // the window is asked to create a new one.
    EXPECT_EQ(h.window.calls, (std::vector<std::string>{"post recreate-webview"}));
    // The failure that opens a new window is also the first one counted in it.
    EXPECT_EQ(h.app.failureCount, 1u);
    EXPECT_EQ(h.app.failureWindowStart, clock.now);
}

TEST_F(WebViewPolicy, RecreationKeepsTabsAndGivesFoldersNewIds)
{
    // The tabs are put together by hand, with folder ids 3 and 4, to match the registrations set
    // below. No files are needed, as nothing is loaded here.
    for (const auto& [id, folder, folderId] : {std::tuple{1u, u"C:\\Docs", 3u}, std::tuple{2u, u"C:\\Notes", 4u}}) {
        DocumentTab tab;
        tab.id = id;
        tab.folder = folder;
        tab.folderId = folderId;
        h.app.tabs.push_back(tab);
    }
    h.app.documentFolders = {{u"C:\\Docs", 3, 1}, {u"C:\\Notes", 4, 1}};
    h.app.activeTabId = 2;
    // One past the highest id in use, as it would stand after giving out 3 and 4.
    h.app.nextFolderId = 5;
    h.app.pageReady = true;

    h.View().RaiseProcessFailed(ProcessFailedKind::BrowserProcessExited);
    EXPECT_EQ(h.Log(), (CallLog{"window.post recreate-webview"})) << "nothing is torn down inside the handler";

    h.fakes.environment.calls.clear();
    h.app.RecreateWebView();
    // The old controller is closed before a new environment is asked for, so the two don't
    // overlap.
    EXPECT_EQ(h.Log(), (CallLog{"window.post recreate-webview", "controller.close", "runtime.create-environment"}));
    EXPECT_EQ(h.fakes.environment.calls, (std::vector<std::string>{"set WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FFFAF9F7"}));
    // All three stay null until the new results arrive; code that runs in between has to cope with
    // that.
    EXPECT_EQ(h.app.environment, nullptr);
    EXPECT_EQ(h.app.controller, nullptr);
    EXPECT_EQ(h.app.webView, nullptr);
    EXPECT_FALSE(h.app.pageReady);
    EXPECT_TRUE(h.app.documentFolders.empty());
    ASSERT_EQ(h.app.tabs.size(), 2u);
    // The registrations belonged to the old view, so the tabs drop their ids but keep their
    // places, and the active tab stays active.
    EXPECT_EQ(h.app.tabs[0].folderId, 0u);
    EXPECT_EQ(h.app.tabs[1].folderId, 0u);
    EXPECT_EQ(h.app.activeTabId, 2u);

    h.app.AcquireDocumentFolder(h.app.tabs[1]);
    // Numbering goes on at 5 and does not restart, so an address made for the old view can't name
    // a different folder in the new one.
    EXPECT_EQ(h.app.tabs[1].folderId, 5u);

    h.fakes.webViewRuntime.CompleteAll();
    EXPECT_EQ(h.Log().back(), kReaderPage);
    EXPECT_EQ(h.fakes.webViewRuntime.userDataFolder, u"C:\\Users\\Ann\\AppData\\Local\\Quillory\\WebView2");
}

// A view that has been replaced may still report events; they must not act on the new one.
TEST_F(WebViewPolicy, EventsFromAReplacedViewAreDropped)
{
    // Holds the old controller, and through it the view, so that its events can still be raised
    // after the app has let go of it.
    const std::shared_ptr<testing::FakeWebViewController> old = h.fakes.webViewRuntime.environment->controller;
    h.app.RecreateWebView();
    // Without a new object here the runtime would deliver the same environment again, and the old
    // view would be the current one.
    h.fakes.webViewRuntime.environment = std::make_shared<FakeWebViewEnvironment>(h.Log());
    h.fakes.webViewRuntime.CompleteAll();
    h.Log().clear();
    const std::uint32_t failures = h.app.failureCount;

    old->view->RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    old->view->RaiseProcessFailed(ProcessFailedKind::BrowserProcessExited);
    // A null response means that the app did not answer the request at all.
    const auto response = old->view->RaiseWebResourceRequested(u"https://d1.docs.quillory.invalid/a.png", u"GET");
    EXPECT_EQ(response, nullptr);
    EXPECT_TRUE(h.Log().empty());
    EXPECT_TRUE(h.window.calls.empty());
    EXPECT_EQ(h.app.failureCount, failures);
    // The old view keeps refusing what it must refuse.
    EXPECT_TRUE(old->view->RaiseNavigationStarting(u"https://example.com/"));
}

// Two re-creation requests can both be posted before the first is handled; the controller of the
// superseded start-up is closed instead of replacing the current one.
TEST_F(WebViewPolicy, AControllerForAReplacedEnvironmentIsClosed)
{
    auto& runtime = h.fakes.webViewRuntime;
    h.app.RecreateWebView();
    // The first start-up now waits for its controller, which is the point at which the second one
    // overtakes it.
    runtime.CompleteEnvironment();
    const std::shared_ptr<FakeWebViewEnvironment> first = runtime.environment;

    runtime.environment = std::make_shared<FakeWebViewEnvironment>(h.Log());
    h.app.RecreateWebView();
    runtime.CompleteEnvironment();
    h.Log().clear();

    // The result arrives after its environment was replaced. The controller is closed at once and
    // the app's own pointer stays null.
    first->CompleteController();
    EXPECT_EQ(h.Log(), (CallLog{"controller.close"}));
    EXPECT_EQ(h.app.controller, nullptr);

    // The late result must not disturb the current start-up, which still completes and reaches the
    // reader page.
    runtime.environment->CompleteController();
    EXPECT_EQ(h.app.controller, runtime.environment->controller);
    EXPECT_EQ(h.Log().back(), kReaderPage);
}

// A page that fails on the same document each time it comes back is not made again for it: the
// second failure in a row on one version shows that version as an error, the other tabs still
// work, and a new version of the file is tried again.
TEST_F(WebViewPolicy, APageThatFailsTwiceOnOneDocumentShowsItAsAnError)
{
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n", 100);
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "# B\n", 100);
    // The page has not said it is ready, so nothing is sent yet. Tab 2 is active.
    h.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md"});
    // Sends one command as the page would and returns the kinds of the messages it caused, in
    // order. Messages of other kinds, such as the tab list, are left out.
    const auto shown = [&](std::string_view command) {
        h.View().posted.clear();
        h.View().RaiseWebMessage(std::u16string(command.begin(), command.end()));
        std::string kinds;
        for (const std::string& message : h.View().posted) {
            if (message.find(R"("type":"document")") != std::string::npos) kinds += "document ";
            if (message.find("could not show this document") != std::string::npos) kinds += "error ";
        }
        return kinds;
    };
    EXPECT_EQ(shown("ready"), "document ");

    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    EXPECT_EQ(shown("ready"), "document ") << "the first failure is recovered with the document";
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    EXPECT_EQ(shown("ready"), "error ");
    EXPECT_FALSE(h.app.tabs[1].documentShown);
    // The second failure still reloads the page; only the document is held back, so the page
    // itself comes up again.
    EXPECT_EQ(Count(kReaderPage), 2);

    EXPECT_EQ(shown("tab-activate|1"), "document ");
    // The error belongs to this version of the file and not to one attempt, so neither activating
    // the tab again nor a reload lifts it.
    EXPECT_EQ(shown("tab-activate|2"), "error ");
    EXPECT_EQ(shown("reload"), "error ");

    // Failures on different documents in turn are recovered each time.
    h.fakes.clock.now += 120'000;
    EXPECT_EQ(shown("tab-activate|1"), "document ");
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    EXPECT_EQ(shown("ready"), "document ");
    // New content and a new time make this another version, which has not failed yet.
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "# B2\n", 200);
    EXPECT_EQ(shown("tab-activate|2"), "document ") << "a new version is shown";
    // The first failure on the new version, so the document is sent again; the failures of the old
    // version don't count against it.
    h.View().RaiseProcessFailed(ProcessFailedKind::RenderProcessExited);
    EXPECT_EQ(shown("ready"), "document ");
}

}  // namespace
}  // namespace quillory

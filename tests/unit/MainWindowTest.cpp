/*
 * Sends window events to the application and checks its answers and the calls it makes on its
 * window, its web view and the page. The fixture connects a logging controller and view and opens
 * one document; Forget then marks the point from which calls count. Minimizing ties several tests
 * together: it stops the polling timer, rests the view and holds theme messages back until a
 * restore. The last tests have the application create its own window through the fake window
 * system.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;
using testing::CallLog;
using testing::FakeWebViewController;
using Calls = std::vector<std::string>;

// Carries the chosen setting and not the colours it leads to: the value is "system" even while the
// system prefers dark.
constexpr char kThemeMessage[] = R"({"type":"theme","value":"system"})";
constexpr char kMissingNotice[] =
    R"({"type":"status","tone":"warning","message":"The file was moved or deleted. The last complete view is still shown."})";

WindowEvent Event(WindowEventKind kind)
{
    WindowEvent event;
    event.kind = kind;
    return event;
}

WindowEvent Resized(bool minimized)
{
    WindowEvent event = Event(WindowEventKind::Resized);
    event.minimized = minimized;
    return event;
}

WindowEvent Timer(std::uint32_t id)
{
    WindowEvent event = Event(WindowEventKind::Timer);
    event.timerId = id;
    return event;
}

// Colours are compared as text so that a mismatch prints all four channels.
std::string Text(Colour c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

// The harness's application with a controller and a view that log into one list, and one open
// document on screen.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Controller and view are put in place before OpenPaths, so the document opens with a page
        // to go to. Forget then discards whatever that produced.
        h.app.controller = controller;
        h.app.webView = controller->view;
        h.fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n");
        h.app.OpenPaths({u"C:\\Docs\\a.md"});
        Forget();
    }

    // Empties the three lists that the tests compare most. The fakes' startLog and the count of
    // settings flushes are not reset.
    void Forget()
    {
        log.clear();
        h.window.calls.clear();
        controller->view->posted.clear();
    }

    WindowAnswer Raise(const WindowEvent& event) { return h.app.HandleWindowMessage(event); }
    // Hands over the messages and leaves the list empty, so the next check sees only what was
    // posted since.
    Calls Posted() { return std::exchange(controller->view->posted, {}); }

    AppHarness h;
    CallLog log;
    // Declared after log because its initialiser uses log, and members are built in order of
    // declaration.
    std::shared_ptr<FakeWebViewController> controller = std::make_shared<FakeWebViewController>(log);
};

TEST_F(MainWindow, DestroyStopsTheTimerClosesTheViewAndEndsTheLoop)
{
    const WindowAnswer answer = Raise(Event(WindowEventKind::Destroyed));
    EXPECT_FALSE(answer.useDefault);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(h.window.calls, Calls{"stop-timer 1"});
    EXPECT_EQ(log, Calls{"controller.close"});
    // The window system is told to end the message loop with exit code 0.
    EXPECT_EQ(h.fakes.startLog, Calls{"windows.quit 0"});
}

TEST_F(MainWindow, ResizeGivesTheViewTheClientArea)
{
    h.window.size = {900, 600};
    EXPECT_EQ(Raise(Resized(false)).result, 0);
    // The window was not minimized before, so none of the restore steps run and the new bounds are
    // the only call.
    EXPECT_EQ(log, Calls{"controller.bounds 0,0 900x600"});
    EXPECT_FALSE(h.app.minimized);
}

TEST_F(MainWindow, EraseBackgroundFillsWithTheEffectiveThemeColour)
{
    struct Case {
        Theme theme;
        bool systemDark;
        Colour expected;
    };
    // Only Theme::System looks at the system's preference. Light keeps 250,249,247 on a dark
    // system, and Dim keeps its own colour on a light one.
    const Case cases[] = {
        {Theme::System, false, {250, 249, 247, 255}}, {Theme::System, true, {14, 13, 11, 255}},
        {Theme::Light, true, {250, 249, 247, 255}},   {Theme::Dark, false, {14, 13, 11, 255}},
        {Theme::Dim, false, {30, 32, 35, 255}},       {Theme::Dusk, true, {34, 30, 25, 255}},
    };
    for (const Case& c : cases) {
        h.app.theme = c.theme;
        h.fakes.user.prefersDark = c.systemDark;
        const WindowAnswer answer = Raise(Event(WindowEventKind::EraseBackground));
        // 1 tells Windows that the background is dealt with, so it does not erase it as well. The
        // colour to fill with travels in the same answer.
        EXPECT_EQ(answer.result, 1);
        ASSERT_TRUE(answer.fillBackground.has_value());
        EXPECT_EQ(Text(*answer.fillBackground), Text(c.expected)) << ThemeName(c.theme) << " " << c.systemDark;
    }
}

TEST_F(MainWindow, SettingChangeRethemesAndTellsThePageOnlyWhileTheThemeFollowsTheSystem)
{
    h.fakes.user.prefersDark = true;
    EXPECT_EQ(Raise(Event(WindowEventKind::SettingChanged)).result, 0);
    EXPECT_EQ(h.window.calls, Calls{"dark-title-bar on"});
    EXPECT_EQ(log, Calls{"controller.background 14,13,11,255"});
    EXPECT_EQ(Posted(), Calls{kThemeMessage});

    Forget();
    // The system still prefers dark, but a named theme does not depend on that, so the same event
    // now causes no calls at all.
    h.app.theme = Theme::Dark;
    Raise(Event(WindowEventKind::SettingChanged));
    EXPECT_TRUE(h.window.calls.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Posted().empty());
}

TEST_F(MainWindow, MinimumTrackSizeFollowsTheWindowsDpi)
{
    struct Case {
        std::uint32_t dpi;
        std::int32_t width, height;
    };
    // The minimum is 640 x 480 at 96 dpi and grows by dpi / 96: at 120 dpi it is 640 * 120 / 96 =
    // 800 by 480 * 120 / 96 = 600.
    for (const Case& c : {Case{96, 640, 480}, Case{144, 960, 720}, Case{120, 800, 600}, Case{168, 1120, 840}}) {
        h.window.dpi = c.dpi;
        const WindowAnswer answer = Raise(Event(WindowEventKind::MinMaxInfo));
        EXPECT_FALSE(answer.useDefault);
        EXPECT_EQ(answer.result, 0);
        ASSERT_TRUE(answer.minimumTrackSize.has_value());
        EXPECT_EQ(answer.minimumTrackSize->width, c.width) << c.dpi;
        EXPECT_EQ(answer.minimumTrackSize->height, c.height) << c.dpi;
    }
}

TEST_F(MainWindow, CopyDataAnswersOneOnlyWhenTheHandOffIsAccepted)
{
    // The length is passed because the string would otherwise end before the embedded terminator:
    // 12 units of path and 1 terminator make 26 bytes. The file b.md need not exist, since its
    // path is only queued.
    const std::u16string payload(u"C:\\Docs\\b.md\0", 13);
    CopyData data{0x51595231, static_cast<std::uint32_t>(payload.size() * 2), payload.data()};
    WindowEvent event = Event(WindowEventKind::CopyData);
    event.copyData = &data;
    EXPECT_EQ(Raise(event).result, 1);
    // The event holds a pointer to data, so the next Raise sees the changed tag without further
    // set-up.
    data.tag = 0x51595232;
    EXPECT_EQ(Raise(event).result, 0);
    event.copyData = nullptr;
    EXPECT_EQ(Raise(event).result, 0);
}

TEST_F(MainWindow, OnlyTheFileWatchTimerPolls)
{
    // With the file gone, a poll is bound to post the notice, so silence after timer 2 shows that
    // no poll took place.
    h.fakes.files.Remove(u"C:\\Docs\\a.md");
    Raise(Timer(2));
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Raise(Timer(1)).result, 0);
    EXPECT_EQ(Posted(), Calls{kMissingNotice});
}

TEST_F(MainWindow, DpiChangeMovesTheWindowToTheSuggestedRectangle)
{
    WindowEvent event = Event(WindowEventKind::DpiChanged);
    // The edges are left, top, right and bottom, while the move takes a size: 1780 - 100 = 1680
    // wide and 1330 - 50 = 1280 high.
    event.suggestedRect = {100, 50, 1780, 1330};
    EXPECT_EQ(Raise(event).result, 0);
    EXPECT_EQ(h.window.calls, Calls{"move 100,50 1680x1280"});
}

TEST_F(MainWindow, OpenPendingPathsTakesTheWholeListOnce)
{
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n");
    h.fakes.files.AddFile(u"C:\\Docs\\c.md", "C\n");
    // Two pending paths join the document opened in SetUp, which makes three tabs. The second
    // event finds the list empty and adds none.
    h.app.pendingPaths = {u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"};
    EXPECT_EQ(Raise(Event(WindowEventKind::OpenPendingPaths)).result, 0);
    EXPECT_TRUE(h.app.pendingPaths.empty());
    ASSERT_EQ(h.app.tabs.size(), 3u);
    EXPECT_EQ(h.app.tabs[2].path, u"C:\\Docs\\c.md");

    Raise(Event(WindowEventKind::OpenPendingPaths));
    EXPECT_EQ(h.app.tabs.size(), 3u);
}

// Keys go to the page whenever the window has them. Activation is answered in full, since the
// default would take the focus back from the view; one that goes elsewhere, or arrives while the
// window is minimized (a restore follows and moves it), is left to the system.
TEST_F(MainWindow, TheViewTakesTheKeyboardWheneverTheWindowGetsIt)
{
    struct Case {
        const char* name;
        WindowEvent event;
        bool minimizedBefore;
        bool moves;
    };
    WindowEvent activated = Event(WindowEventKind::Activated);
    activated.active = true;
    // Copied after active was set, so this event differs from the first in its minimized flag
    // alone.
    WindowEvent activatedWhileIconic = activated;
    activatedWhileIconic.minimized = true;
    const Case cases[] = {
        {"activated", activated, false, true},
        {"deactivated", Event(WindowEventKind::Activated), false, false},
        {"activated while minimized", activatedWhileIconic, false, false},
        {"activated before the restore is seen", activated, true, false},
        {"focus received", Event(WindowEventKind::FocusReceived), false, true},
        {"focus received while minimized", Event(WindowEventKind::FocusReceived), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.app.minimized = c.minimizedBefore;
        log.clear();
        const WindowAnswer answer = Raise(c.event);
        EXPECT_EQ(log, c.moves ? Calls{"controller.moveFocus"} : Calls{});
        // Only an activation that did not move the focus goes to the system's default. A focus
        // event is answered here even when the view is left alone.
        EXPECT_EQ(answer.useDefault, c.event.kind == WindowEventKind::Activated && !c.moves);
    }

    h.app.minimized = false;
    // Without a controller nothing can take the focus, so activation falls back to the default,
    // while a focus event still counts as answered.
    h.app.controller.reset();
    EXPECT_TRUE(Raise(activated).useDefault);
    EXPECT_FALSE(Raise(Event(WindowEventKind::FocusReceived)).useDefault);
}

TEST_F(MainWindow, AMoveIsToldToTheView)
{
    EXPECT_EQ(Raise(Event(WindowEventKind::Moved)).result, 0);
    EXPECT_EQ(log, Calls{"controller.notifyPositionChanged"});
    h.app.controller.reset();
    EXPECT_FALSE(Raise(Event(WindowEventKind::Moved)).useDefault);
}

// The process may be ended once the event is answered: the settings held back are written and
// the reader closes down as if its window went.
TEST_F(MainWindow, SessionEndingSavesTheSettingsAndEndsTheLoop)
{
    const WindowAnswer answer = Raise(Event(WindowEventKind::SessionEnding));
    EXPECT_FALSE(answer.useDefault);
    // The flush has to happen while the event is handled, since no later event is certain to
    // arrive. The remaining steps equal those for a destroyed window.
    EXPECT_EQ(h.fakes.settings.flushes, 1);
    EXPECT_EQ(h.window.calls, Calls{"stop-timer 1"});
    EXPECT_EQ(log, Calls{"controller.close"});
    EXPECT_EQ(h.fakes.startLog, Calls{"windows.quit 0"});
}

TEST_F(MainWindow, RecreateWebViewStartsTheViewAgainAndKeepsTheTabs)
{
    EXPECT_EQ(Raise(Event(WindowEventKind::RecreateWebView)).result, 0);
    EXPECT_EQ(log, Calls{"controller.close"});
    // The application has let go of the old controller and has asked for a new environment, but no
    // new controller exists yet. The fixture's own pointer keeps the old fake alive, so its log
    // can still be read.
    EXPECT_EQ(h.app.controller, nullptr);
    EXPECT_EQ(h.fakes.webViewRuntime.log, Calls{"runtime.create-environment"});
    EXPECT_EQ(h.app.tabs.size(), 1u);
}

TEST_F(MainWindow, OtherEventsGetTheSystemsDefault)
{
    EXPECT_TRUE(Raise(Event(WindowEventKind::Other)).useDefault);
    EXPECT_TRUE(h.window.calls.empty());
}

TEST_F(MainWindow, MinimizeRestsTheViewAndRestoreWakesItAndPollsAtOnce)
{
    Raise(Resized(true));
    EXPECT_TRUE(h.app.minimized);
    EXPECT_EQ(h.window.calls, Calls{"stop-timer 1"});
    // The view is hidden before the attempt to suspend it, because WebView2 refuses to suspend a
    // view that is visible.
    EXPECT_EQ(log, (Calls{"controller.visible false", "view.memory low", "view.try-suspend"}));

    Forget();
    // A second minimize event is no change of state, so it must not stop the timer or rest the
    // view again.
    Raise(Resized(true));
    EXPECT_TRUE(h.window.calls.empty());
    EXPECT_TRUE(log.empty());

    // Removed while no timer runs, so the notice below can only come from the poll made during the
    // restore itself, without waiting 500 ms.
    h.fakes.files.Remove(u"C:\\Docs\\a.md");
    Raise(Resized(false));
    EXPECT_FALSE(h.app.minimized);
    EXPECT_EQ(h.window.calls, Calls{"start-timer 1 500"});
    // Waking runs in the reverse order of resting: memory use goes back to normal, then the view
    // is shown. Focus and bounds follow once it is visible.
    EXPECT_EQ(log, (Calls{"view.memory normal", "controller.visible true", "controller.moveFocus",
                          "controller.bounds 0,0 1120x820"}));
    EXPECT_EQ(Posted(), Calls{kMissingNotice});
}

TEST_F(MainWindow, ThemeChangesWhileMinimizedReachThePageOnceOnRestore)
{
    Raise(Resized(true));
    // Both changes arrive while the page is resting. They set one flag and queue no messages, so
    // the restore posts a single theme message.
    Raise(Event(WindowEventKind::SettingChanged));
    Raise(Event(WindowEventKind::SettingChanged));
    EXPECT_TRUE(h.app.themeChangePending);
    EXPECT_TRUE(Posted().empty());

    Raise(Resized(false));
    EXPECT_FALSE(h.app.themeChangePending);
    EXPECT_EQ(Posted(), Calls{kThemeMessage});
    // The flag was cleared by the restore, so a further resize does not repeat the message.
    Raise(Resized(false));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(MainWindow, MinimizeWithoutOptionalViewGroupsOnlyHidesAndShows)
{
    // With both optional groups absent, the memory and suspend calls drop out, while hiding,
    // showing, focus and bounds work as before.
    controller->view->has3 = false;
    controller->view->has19 = false;
    Raise(Resized(true));
    Raise(Resized(false));
    EXPECT_EQ(log, (Calls{"controller.visible false", "controller.visible true", "controller.moveFocus",
                          "controller.bounds 0,0 1120x820"}));
}

TEST_F(MainWindow, RestoreWithoutAViewStillStartsTheTimerAndPolls)
{
    // The state that start-up or a failed view leaves: polling has to stop and start with the
    // window even when there is no view to rest or wake.
    h.app.controller.reset();
    h.app.webView.reset();
    Raise(Resized(true));
    Raise(Resized(false));
    EXPECT_EQ(h.window.calls, (Calls{"stop-timer 1", "start-timer 1 500"}));
    EXPECT_TRUE(log.empty());
}

TEST_F(MainWindow, ApplyWindowThemeSetsTheTitleBarAndTheViewBackground)
{
    struct Case {
        Theme theme;
        bool systemDark;
        const char* titleBar;
        const char* background;
    };
    // Dim and Dusk have colours of their own, but for the title bar they count as dark whatever
    // the system prefers.
    const Case cases[] = {
        {Theme::System, false, "dark-title-bar off", "controller.background 250,249,247,255"},
        {Theme::System, true, "dark-title-bar on", "controller.background 14,13,11,255"},
        {Theme::Light, true, "dark-title-bar off", "controller.background 250,249,247,255"},
        {Theme::Dim, false, "dark-title-bar on", "controller.background 30,32,35,255"},
        {Theme::Dusk, false, "dark-title-bar on", "controller.background 34,30,25,255"},
    };
    for (const Case& c : cases) {
        Forget();
        h.app.theme = c.theme;
        h.fakes.user.prefersDark = c.systemDark;
        h.app.ApplyWindowTheme();
        EXPECT_EQ(h.window.calls, Calls{c.titleBar}) << ThemeName(c.theme);
        EXPECT_EQ(log, Calls{c.background}) << ThemeName(c.theme);
    }

    Forget();
    // The view's background needs this optional group. Without it that step is skipped, and the
    // title bar is still set.
    controller->has2 = false;
    h.app.ApplyWindowTheme();
    EXPECT_EQ(h.window.calls.size(), 1u);
    EXPECT_TRUE(log.empty());
}

// The window as the application creates it, through the window system.
TEST(CreateMainWindow, SizesForTheSystemDpiAndPaintsInTheStoredTheme)
{
    testing::FakePlatform fakes;
    // The window is sized before it exists, so creation uses the system's dpi: 1120 x 820 at 96
    // dpi becomes 1680 x 1230 at 144. The window's own dpi, set next, serves the minimum size
    // asked for later.
    fakes.windowSystem.systemDpi = 144;
    fakes.windowSystem.window.dpi = 144;
    QuilloryApp app(fakes.platform, u"C:\\Apps", {});
    app.theme = Theme::Dusk;

    ASSERT_TRUE(app.CreateMainWindow(ShowCommand::Maximized));
    EXPECT_EQ(app.hwnd, &fakes.windowSystem.window);
    // The background colour is given at creation and the title bar is set before the window is
    // shown, so its first appearance already matches the stored theme.
    EXPECT_EQ(fakes.startLog, (Calls{"windows.create Quillory.Reader.Window \"Quillory\" 1680x1230 background 34,30,25 "
                                     "icon 101",
                                     "window.dark-title-bar on", "window.show maximized"}));
    // Raised on the fake window and not on the application, which shows that creation connected
    // the window's events to the application.
    const WindowAnswer limits = fakes.windowSystem.window.Raise(Event(WindowEventKind::MinMaxInfo));
    ASSERT_TRUE(limits.minimumTrackSize.has_value());
    EXPECT_EQ(limits.minimumTrackSize->width, 960);
    EXPECT_EQ(limits.minimumTrackSize->height, 720);
}

TEST(CreateMainWindow, ShownMinimizedTheApplicationKnowsAtOnce)
{
    testing::FakePlatform fakes;
    QuilloryApp app(fakes.platform, u"C:\\Apps", {});
    ASSERT_TRUE(app.CreateMainWindow(ShowCommand::Minimized));
    EXPECT_TRUE(app.minimized);
    // Showing the window minimized runs the same steps as minimizing it later, so polling stops
    // although no separate event was raised here.
    EXPECT_EQ(fakes.windowSystem.window.calls, (Calls{"dark-title-bar off", "show minimized", "stop-timer 1"}));
}

TEST(CreateMainWindow, FailsWhenTheSystemGivesNoWindow)
{
    testing::FakePlatform fakes;
    fakes.windowSystem.failCreation = true;
    QuilloryApp app(fakes.platform, u"C:\\Apps", {});
    // Creation reports the failure and stops there: hwnd stays null, and no title bar or show call
    // is attempted.
    EXPECT_FALSE(app.CreateMainWindow(ShowCommand::Normal));
    EXPECT_EQ(app.hwnd, nullptr);
    EXPECT_TRUE(fakes.windowSystem.window.calls.empty());
}

}  // namespace
}  // namespace quillory

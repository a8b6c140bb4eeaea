/*
 * Drives a real main window through the window system and checks both directions: what calls on
 * the window do to the native handle, and which events native messages turn into. The fixture's
 * handler records each event and then lets the test's responder, if there is one, decide the
 * answer. Tests note the length of the event list, act, and look only at what was added after
 * that. Messages are mostly sent rather than posted, so their events are recorded by the time the
 * call returns. The last test needs no window and checks how show commands are mapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/ShowCommands.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32WindowSystem.h"
#include "tests/windows/ThreadDialogs.h"

namespace quillory::win32::testing {
namespace {

constexpr std::u16string_view kClassName = u"Quillory.Tests.Window";

// A window of its own per test, whose events are recorded and answered by the test.
class Win32WindowTest : public ::testing::Test {
protected:
    using Responder = std::function<WindowAnswer(Window&, const WindowEvent&)>;

    Window* Create(ClientSize size = {400, 300})
    {
        MainWindowOptions options;
        options.className = kClassName;
        options.title = u"Quillory test";
        options.clientSize = size;
        // Events arrive before this call returns, while window_ is still null, so the handler
        // works with the window it is given. A responder that should see the creation events has
        // to be set before Create.
        window_ = windows_.CreateMainWindow(options, [this](Window& window, const WindowEvent& event) {
            if (firstWindow_ == nullptr) firstWindow_ = &window;
            events_.push_back(event);
            // The event is recorded first, so a responder changes the answer but not the record.
            if (respond_) return respond_(window, event);
            WindowAnswer answer;
            // Messages the core has no event for need the system's default handling; the known
            // kinds are answered here without it.
            answer.useDefault = event.kind == WindowEventKind::Other;
            return answer;
        });
        return window_;
    }

    HWND Handle() const { return NativeWindowHandle(window_); }

    // Whether each resize since `first` was a minimize.
    std::vector<bool> ResizesAfter(std::size_t first) const
    {
        std::vector<bool> resizes;
        for (std::size_t index = first; index < events_.size(); ++index) {
            if (events_[index].kind == WindowEventKind::Resized) resizes.push_back(events_[index].minimized);
        }
        return resizes;
    }

    std::vector<WindowEventKind> KindsAfter(std::size_t first) const
    {
        std::vector<WindowEventKind> kinds;
        for (std::size_t index = first; index < events_.size(); ++index) {
            // Other events are left out because the system sends many messages of its own around
            // an action, and their number is not what the tests are about.
            if (events_[index].kind != WindowEventKind::Other) kinds.push_back(events_[index].kind);
        }
        return kinds;
    }

    Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    Window* window_ = nullptr;
    Window* firstWindow_ = nullptr;
    std::vector<WindowEvent> events_;
    Responder respond_;
};

TEST_F(Win32WindowTest, CreatesAHiddenWindowOfTheClassAroundTheClientSize)
{
    ASSERT_NE(Create({400, 300}), nullptr);
    // The handler noted the window from the first event it got, so equality shows that early
    // events already carry the final object.
    EXPECT_EQ(firstWindow_, window_) << "events start while the window is created";

    std::u16string className(64, u'\0');
    className.resize(static_cast<std::size_t>(GetClassNameW(Handle(), WideChars(className), 64)));
    EXPECT_EQ(className, kClassName);
    EXPECT_FALSE(IsWindowVisible(Handle()));
    // The style is a combination of several bits, so the masked value is compared with the whole
    // mask; a test for nonzero would pass with only one of them set.
    EXPECT_EQ(GetWindowLongW(Handle(), GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // The requested size is that of the client area, so the frame and caption must have been added
    // around it.
    EXPECT_EQ(window_->GetClientSize().width, 400);
    EXPECT_EQ(window_->GetClientSize().height, 300);
    EXPECT_EQ(window_->Dpi(), GetDpiForSystem());

    window_->SetTitle(u"doc.md \u2014 Quillory");
    std::u16string title(64, u'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(Handle(), WideChars(title), 64)));
    EXPECT_EQ(title, u"doc.md \u2014 Quillory");

    EXPECT_EQ(windows_.CreateMainWindow({}, {}), nullptr) << "one main window";
    DestroyWindow(Handle());
}

TEST_F(Win32WindowTest, AnswersSizeLimitsAndPaintsTheBackground)
{
    // Set before Create, because Windows asks for the size limits during creation as well. The
    // window is made 800 by 600, above the 640 by 480 minimum, so the limit does not alter its
    // size.
    respond_ = [](Window&, const WindowEvent& event) {
        WindowAnswer answer;
        if (event.kind == WindowEventKind::MinMaxInfo) answer.minimumTrackSize = WindowSize{640, 480};
        if (event.kind == WindowEventKind::EraseBackground) {
            answer.fillBackground = Colour{14, 13, 11};
            // A nonzero result tells Windows that the background has been erased.
            answer.result = 1;
        }
        answer.useDefault = event.kind == WindowEventKind::Other;
        return answer;
    };
    ASSERT_NE(Create({800, 600}), nullptr);

    MINMAXINFO limits{};
    // Filled in beforehand so that the check below can tell an untouched limit from one that was
    // overwritten.
    limits.ptMaxTrackSize = {5000, 4000};
    EXPECT_EQ(SendMessageW(Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits)), 0);
    EXPECT_EQ(limits.ptMinTrackSize.x, 640);
    EXPECT_EQ(limits.ptMinTrackSize.y, 480);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 5000) << "other limits stay as they were";

    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory context, which starts out with a
    // monochrome bitmap and would give a monochrome one. Painting into a bitmap also lets the
    // pixels be read while the window is hidden.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_EQ(SendMessageW(Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 1);
    EXPECT_EQ(GetPixel(memory, 10, 10), RGB(14, 13, 11));
    // The last pixel of an 800 by 600 area, so the fill has to reach the far corner.
    EXPECT_EQ(GetPixel(memory, 799, 599), RGB(14, 13, 11));
    // A bitmap must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DestroyWindow(Handle());
}

// Showing it minimized reports the minimized resize before Show returns; bringing it to the front
// restores it. A move to the rectangle a DPI change suggests lands there.
TEST_F(Win32WindowTest, MinimizesRestoresAndMoves)
{
    ASSERT_NE(Create(), nullptr);
    std::size_t mark = events_.size();
    window_->Show(ShowCommand::Minimized);
    const std::vector<bool> minimizing = ResizesAfter(mark);
    EXPECT_FALSE(minimizing.empty());
    // Several resizes may be reported, but none of them may say that the window is not minimized.
    EXPECT_EQ(std::count(minimizing.begin(), minimizing.end(), false), 0);
    EXPECT_TRUE(window_->IsMinimized());

    mark = events_.size();
    window_->RestoreAndBringToFront();
    EXPECT_EQ(ResizesAfter(mark), std::vector<bool>{false});
    EXPECT_FALSE(window_->IsMinimized());

    RECT suggested{30, 40, 730, 640};
    mark = events_.size();
    // 144 DPI is a scale of 150 percent; the message carries the horizontal and vertical values in
    // the two words of wParam.
    SendMessageW(Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(KindsAfter(mark), std::vector<WindowEventKind>{WindowEventKind::DpiChanged});
    window_->MoveTo(events_[mark].suggestedRect);
    RECT placed{};
    // This is the outer frame in screen coordinates, so MoveTo must take the rectangle as the
    // whole window, 700 by 600 here, and not as its client area.
    GetWindowRect(Handle(), &placed);
    EXPECT_EQ(placed.left, 30);
    EXPECT_EQ(placed.top, 40);
    EXPECT_EQ(placed.right, 730);
    EXPECT_EQ(placed.bottom, 640);
    DestroyWindow(Handle());
}

// Activation carries whether the window became active and whether it is minimized; only a
// session that really ends is reported, one whose end was called off is not.
TEST_F(Win32WindowTest, ReportsActivationFocusMovesAndTheEndOfTheSession)
{
    ASSERT_NE(Create(), nullptr);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        WindowEventKind kind;
        bool active;
        bool minimized;
    };
    // In WM_ACTIVATE the low word of wParam is the activation state and the high word is nonzero
    // for a minimized window, so MAKEWPARAM(WA_ACTIVE, 1) has to come out as both active and
    // minimized.
    const Case cases[] = {
        {"activated", WM_ACTIVATE, WA_ACTIVE, WindowEventKind::Activated, true, false},
        {"activated by a click", WM_ACTIVATE, WA_CLICKACTIVE, WindowEventKind::Activated, true, false},
        {"activated while minimized", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), WindowEventKind::Activated, true, true},
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, WindowEventKind::Activated, false, false},
        {"focus", WM_SETFOCUS, 0, WindowEventKind::FocusReceived, false, false},
        {"moved", WM_MOVE, 0, WindowEventKind::Moved, false, false},
        {"session ends", WM_ENDSESSION, TRUE, WindowEventKind::SessionEnding, false, false},
        {"session goes on", WM_ENDSESSION, FALSE, WindowEventKind::Other, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = events_.size();
        SendMessageW(Handle(), c.message, c.wParam, 0);
        // Counts Other events too: each message must give exactly one event, even the session end
        // that was called off.
        ASSERT_EQ(events_.size(), mark + 1);
        EXPECT_EQ(events_[mark].kind, c.kind);
        EXPECT_EQ(events_[mark].active, c.active);
        EXPECT_EQ(events_[mark].minimized, c.minimized);
    }

    const std::size_t mark = events_.size();
    // A real move this time. Windows produces WM_MOVE from the default handling of
    // WM_WINDOWPOSCHANGED, so this also depends on Other events being passed on.
    SetWindowPos(Handle(), nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::vector<WindowEventKind> kinds = KindsAfter(mark);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), WindowEventKind::Moved), kinds.end());
    DestroyWindow(Handle());
}

// The box is modal: its own loop runs the window's timer, which finds the box and presses OK.
TEST_F(Win32WindowTest, MessageBoxIsAnErrorBoxOwnedByTheWindow)
{
    constexpr UINT kLookTimer = 42;
    constexpr int kMessageText = 0xFFFF;
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    // Starts as true so that the final check fails if the responder never found the box.
    bool hasCancel = true;
    respond_ = [&](Window& window, const WindowEvent& event) {
        WindowAnswer answer;
        answer.useDefault = event.kind == WindowEventKind::Other;
        const HWND box = event.kind == WindowEventKind::Timer ? FindThreadDialog() : nullptr;
        // If the box is not up yet, the timer keeps running and the next tick looks again.
        if (box == nullptr) return answer;
        // Stopped as soon as the box is found, so no later tick handles it a second time.
        window.StopTimer(kLookTimer);
        owner = GetWindow(box, GW_OWNER);
        caption = WindowText(box);
        text = WindowText(GetDlgItem(box, kMessageText));
        const HWND cancel = GetDlgItem(box, IDCANCEL);
        hasCancel = cancel != nullptr && IsWindowVisible(cancel);
        // Posted, so this handler returns before the box's own loop takes the press and closes it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return answer;
    };
    ASSERT_NE(Create(), nullptr);
    window_->Show(ShowCommand::Normal);
    // Has to run before the box is shown, since ShowMessageBox does not return until the box is
    // closed.
    window_->StartTimer(kLookTimer, 20);

    window_->ShowMessageBox(u"The reader could not start.", u"Quillory");
    EXPECT_EQ(owner, Handle());
    EXPECT_EQ(caption, u"Quillory");
    EXPECT_EQ(text, u"The reader could not start.");
    EXPECT_FALSE(hasCancel) << "one OK button";
    DestroyWindow(Handle());
}

// The process's show command reaches the window unchanged whenever it means what the core asks
// for, so a shortcut's "minimized without activation" stays that.
TEST(ShowCommandsTest, StartCommandIsKeptWhenItMeansTheSame)
{
    struct Case {
        int start;
        ShowCommand core;
        int shown;
    };
    // The first five rows agree with the core's wish and keep the start command. In the last three
    // it means something else, so the core's wish decides: a start of SW_SHOWMINNOACTIVE with
    // Normal gives SW_SHOWNORMAL.
    const Case cases[] = {
        {SW_SHOWNORMAL, ShowCommand::Normal, SW_SHOWNORMAL},
        {SW_SHOWDEFAULT, ShowCommand::Normal, SW_SHOWDEFAULT},
        {SW_SHOWMINNOACTIVE, ShowCommand::Minimized, SW_SHOWMINNOACTIVE},
        {SW_MINIMIZE, ShowCommand::Minimized, SW_MINIMIZE},
        {SW_SHOWMAXIMIZED, ShowCommand::Maximized, SW_SHOWMAXIMIZED},
        {SW_SHOWMINNOACTIVE, ShowCommand::Normal, SW_SHOWNORMAL},
        {SW_SHOWNORMAL, ShowCommand::Maximized, SW_SHOWMAXIMIZED},
        {SW_SHOWNORMAL, ShowCommand::Minimized, SW_SHOWMINIMIZED},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemShowCommand(c.core, c.start), c.shown) << c.start;
    // The opposite direction folds the system's many commands into the core's few, so whether the
    // window is activated is lost here.
    EXPECT_EQ(ShowCommandFromSystem(SW_FORCEMINIMIZE), ShowCommand::Minimized);
    EXPECT_EQ(ShowCommandFromSystem(SW_SHOWNOACTIVATE), ShowCommand::Normal);
}

}  // namespace
}  // namespace quillory::win32::testing

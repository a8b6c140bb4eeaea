#include <utility>

#include "app/MainWindow.h"
#include "settings/SystemTheme.h"
#include "settings/ThemeColours.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr WindowSize kMinimumTrackSize{640, 480};  // outer size at 96 DPI
constexpr std::intptr_t kAccepted = 1;

WindowAnswer Answer(std::intptr_t result = 0)
{
    WindowAnswer answer;
    answer.result = result;
    return answer;
}

// Hidden and asked to suspend, the view gives back memory and stops its timers while nobody can
// see it. How the suspension went does not matter: showing the view resumes it either way.
void PutViewToRest(WebViewController& controller, WebView* view)
{
    controller.SetIsVisible(false);
    if (view == nullptr) return;
    if (WebView19* view19 = view->View19()) view19->SetMemoryUsageTargetLevel(MemoryUsageTargetLevel::Low);
    if (WebView3* view3 = view->View3()) view3->TrySuspend();
}

// Making the view visible is what resumes it; there is no separate resume call.
void WakeView(WebViewController& controller, WebView* view)
{
    WebView19* view19 = view != nullptr ? view->View19() : nullptr;
    if (view19 != nullptr) view19->SetMemoryUsageTargetLevel(MemoryUsageTargetLevel::Normal);
    controller.SetIsVisible(true);
}

}  // namespace

WindowAnswer QuilloryApp::HandleWindowMessage(const WindowEvent& event)
{
    switch (event.kind) {
    case WindowEventKind::Destroyed:
        if (hwnd != nullptr) hwnd->StopTimer(Window::kFileWatchTimer);
        if (controller != nullptr) controller->Close();
        instance.windowSystem.Quit(0);
        return Answer();

    case WindowEventKind::Resized:
        SetMinimized(event.minimized);
        if (!event.minimized) UpdateWebViewBounds();
        return Answer();

    case WindowEventKind::EraseBackground: {
        WindowAnswer answer = Answer(1);
        answer.fillBackground = ThemeBackgroundColor(EffectiveTheme(theme, SystemUsesDarkTheme(instance.user)));
        return answer;
    }

    // Any setting change may be the colour scheme; telling them apart is not worth the risk of
    // missing one. A minimized window tells the page once, on restore.
    case WindowEventKind::SettingChanged:
        if (theme != Theme::System) return Answer();
        ApplyWindowTheme();
        if (minimized) {
            themeChangePending = true;
        } else {
            SendTheme();
        }
        return Answer();

    case WindowEventKind::MinMaxInfo: {
        if (hwnd == nullptr) return Answer();
        const std::uint32_t dpi = hwnd->Dpi();
        WindowAnswer answer = Answer();
        answer.minimumTrackSize =
            WindowSize{ScaleForDpi(kMinimumTrackSize.width, dpi), ScaleForDpi(kMinimumTrackSize.height, dpi)};
        return answer;
    }

    case WindowEventKind::CopyData: return Answer(ReceiveHandOff(event.copyData) ? kAccepted : 0);

    case WindowEventKind::Timer:
        if (event.timerId == Window::kFileWatchTimer) PollActiveTab();
        return Answer();

    // The move reports a resize, which places the view.
    case WindowEventKind::DpiChanged:
        if (hwnd != nullptr) hwnd->MoveTo(event.suggestedRect);
        return Answer();

    case WindowEventKind::OpenPendingPaths: OpenPaths(std::exchange(pendingPaths, {})); return Answer();

    case WindowEventKind::RecreateWebView: RecreateWebView(); return Answer();

    // The view is a window of its own inside this one: unless it is handed the keyboard whenever
    // this window gets it, keys reach the page only after a click into it, and again after every
    // switch to another program. Taking the focus here replaces the default, which would keep it
    // on this window; a minimized window has nothing to show it to.
    case WindowEventKind::Activated:
        if (!event.active || event.minimized || minimized || controller == nullptr) break;
        controller->MoveFocus();
        return Answer();

    case WindowEventKind::FocusReceived:
        if (controller != nullptr && !minimized) controller->MoveFocus();
        return Answer();

    // The view places what it draws outside itself (a drop-down list's pop-up) from where it last
    // heard the window was.
    case WindowEventKind::Moved:
        if (controller != nullptr) controller->NotifyParentWindowPositionChanged();
        return Answer();

    // The process may be ended as soon as this is answered, so what the settings store still holds
    // back is written now, and the reader closes as it does when its window goes.
    case WindowEventKind::SessionEnding:
        instance.settings.Flush();
        if (hwnd != nullptr) hwnd->StopTimer(Window::kFileWatchTimer);
        if (controller != nullptr) controller->Close();
        instance.windowSystem.Quit(0);
        return Answer();

    case WindowEventKind::Other: break;
    }
    WindowAnswer answer;
    answer.useDefault = true;
    return answer;
}

// While minimized the reader does no work: no polling, a hidden and suspended view. Restoring
// polls at once, so a file that changed meanwhile is looked at before the first tick.
void QuilloryApp::SetMinimized(bool requested)
{
    if (requested == minimized) return;
    minimized = requested;

    if (minimized) {
        if (hwnd != nullptr) hwnd->StopTimer(Window::kFileWatchTimer);
        if (controller != nullptr) PutViewToRest(*controller, webView.get());
        return;
    }

    if (controller != nullptr) {
        WakeView(*controller, webView.get());
        controller->MoveFocus();
    }
    if (hwnd != nullptr) hwnd->StartTimer(Window::kFileWatchTimer, Window::kFileWatchMilliseconds);
    if (themeChangePending) {
        themeChangePending = false;
        SendTheme();
    }
    PollActiveTab();
}

}  // namespace quillory

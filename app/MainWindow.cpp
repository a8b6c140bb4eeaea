#include "app/MainWindow.h"

#include "settings/SystemTheme.h"
#include "settings/ThemeColours.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::u16string_view kInitialTitle = u"Quillory";
constexpr ClientSize kInitialClientSize{1120, 820};  // at 96 DPI
constexpr std::uint32_t kIconResource = 101;
constexpr std::uint32_t kBaseDpi = 96;

}  // namespace

std::int32_t ScaleForDpi(std::int32_t length, std::uint32_t dpi)
{
    const std::int64_t product = std::int64_t{length} * dpi;
    const std::int64_t half = kBaseDpi / 2;
    return static_cast<std::int32_t>((product >= 0 ? product + half : product - half) / kBaseDpi);
}

// The class background is the theme's colour as the settings stand now, so that nothing lighter
// flashes before the view paints. The window learns its own pointer from its first event, which
// arrives while it is still being created.
bool QuilloryApp::CreateMainWindow(ShowCommand show)
{
    const std::uint32_t dpi = instance.windowSystem.SystemDpi();
    MainWindowOptions options;
    options.className = kMainWindowClassName;
    options.title = kInitialTitle;
    options.clientSize = {ScaleForDpi(kInitialClientSize.width, dpi), ScaleForDpi(kInitialClientSize.height, dpi)};
    options.background = ThemeBackgroundColor(EffectiveTheme(theme, SystemUsesDarkTheme(instance.user)));
    options.iconResource = kIconResource;

    hwnd = instance.windowSystem.CreateMainWindow(options, [this](Window& window, const WindowEvent& event) {
        if (hwnd == nullptr) hwnd = &window;
        return HandleWindowMessage(event);
    });
    if (hwnd == nullptr) return false;

    ApplyWindowTheme();
    hwnd->Show(show);
    return true;
}

void QuilloryApp::ApplyWindowTheme()
{
    if (hwnd == nullptr) return;
    const Theme effective = EffectiveTheme(theme, SystemUsesDarkTheme(instance.user));
    hwnd->SetDarkTitleBar(effective != Theme::Light);

    if (controller == nullptr) return;
    if (WebViewController2* controller2 = controller->Controller2()) {
        controller2->SetDefaultBackgroundColor(ThemeBackgroundColor(effective));
    }
}

}  // namespace quillory

#include "platform/win32/Win32WindowSystem.h"

#include <string>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr DWORD kMainWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr WORD kArrowCursor = 32512;  // IDC_ARROW, in its wide form

}  // namespace

Win32WindowSystem::Win32WindowSystem(HINSTANCE instance, int startShowCommand)
    : instance_(instance), startShowCommand_(startShowCommand)
{
}

std::uint32_t Win32WindowSystem::SystemDpi() const { return GetDpiForSystem(); }

// The class's background brush is the theme's colour at registration, so nothing lighter shows
// before the first paint; once registered, the class owns it. A class another window of this
// process registered already serves as it is.
bool Win32WindowSystem::RegisterMainWindowClass(const MainWindowOptions& options) const
{
    const std::u16string className(options.className);
    const Colour background = options.background;
    UniqueBrush brush(CreateSolidBrush(RGB(background.red, background.green, background.blue)));
    const LPCWSTR icon = MAKEINTRESOURCEW(options.iconResource);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = &Win32Window::Procedure;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, icon);
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrowCursor));
    windowClass.hbrBackground = brush.get();
    windowClass.lpszClassName = WideChars(className);

    if (RegisterClassExW(&windowClass) != 0) {
        static_cast<void>(brush.release());
        return true;
    }
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window is created hidden: the core themes it before showing it. Its frame is computed for the
// system DPI, which the client size is given in.
Window* Win32WindowSystem::CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler)
{
    if (window_ != nullptr) return nullptr;
    if (!RegisterMainWindowClass(options)) return nullptr;

    RECT frame{0, 0, options.clientSize.width, options.clientSize.height};
    AdjustWindowRectExForDpi(&frame, kMainWindowStyle, FALSE, 0, GetDpiForSystem());

    window_ = std::make_unique<Win32Window>(std::move(handler), startShowCommand_);
    const std::u16string className(options.className);
    const std::u16string title(options.title);
    const HWND hwnd =
        CreateWindowExW(0, WideChars(className), WideChars(title), kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_, window_.get());
    if (hwnd == nullptr) return nullptr;
    return window_.get();
}

int Win32WindowSystem::RunEventLoop()
{
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) return -1;
        if (got == 0) return static_cast<int>(message.wParam);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32WindowSystem::Quit(int exitCode) { PostQuitMessage(exitCode); }

}  // namespace quillory::win32

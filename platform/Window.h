#pragma once

#include <cstdint>
#include <string_view>

namespace quillory {

// The two messages the application posts to its own window, handled later by the window loop.
enum class AppMessage {
    OpenPendingPaths,  // WM_APP + 1
    RecreateWebView,   // WM_APP + 2
};

struct ClientSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A window's outer size in pixels, frame included.
struct WindowSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A window's outer rectangle in screen pixels.
struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// How the window first appears, as the process was asked to start. A Windows adapter maps its
// show command onto these.
enum class ShowCommand { Normal, Minimized, Maximized };

// The main window. The application holds it as a borrowed pointer: the system destroys it. The
// object itself stays valid until the platform's event loop has returned; calls on a destroyed
// window do nothing.
class Window {
public:
    static constexpr std::uint32_t kFileWatchTimer = 1;
    static constexpr std::uint32_t kFileWatchMilliseconds = 500;

    virtual ~Window() = default;
    virtual void SetTitle(std::u16string_view title) = 0;
    virtual void StartTimer(std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual void StopTimer(std::uint32_t id) = 0;
    virtual void Post(AppMessage message) = 0;
    // Restores the window when it is minimized (a maximized window stays maximized), then brings
    // it to the front.
    virtual void RestoreAndBringToFront() = 0;
    [[nodiscard]] virtual bool IsMinimized() const = 0;
    [[nodiscard]] virtual ClientSize GetClientSize() const = 0;
    [[nodiscard]] virtual std::uint32_t Dpi() const = 0;  // 96 at 100 % scale
    virtual void SetDarkTitleBar(bool dark) = 0;
    // A modal error box with an OK button, owned by the window.
    virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
    // Shows the window for the first time and paints it at once. Showing it minimized reports a
    // minimized resize before this returns, as any later minimize does.
    virtual void Show(ShowCommand command) = 0;
    // Moves and sizes the window to an outer rectangle without changing its stacking order or
    // activating it; the resize is reported as usual.
    virtual void MoveTo(WindowRect rect) = 0;
};

}  // namespace quillory

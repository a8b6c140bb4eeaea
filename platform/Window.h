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

// The main window. The application holds it as a borrowed pointer: the system destroys it.
class Window {
public:
    static constexpr std::uint32_t kFileWatchTimer = 1;

    virtual ~Window() = default;
    virtual void SetTitle(std::u16string_view title) = 0;
    virtual void StartTimer(std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual void StopTimer(std::uint32_t id) = 0;
    virtual void Post(AppMessage message) = 0;
    virtual void RestoreAndBringToFront() = 0;
    virtual bool IsMinimized() const = 0;
    virtual ClientSize GetClientSize() const = 0;
    virtual std::uint32_t Dpi() const = 0;  // 96 at 100 % scale
    virtual void SetDarkTitleBar(bool dark) = 0;
    // A modal error box with an OK button, owned by the window.
    virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
};

}  // namespace quillory

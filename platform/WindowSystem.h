#pragma once

#include <cstdint>
#include <string_view>

#include "platform/WebView.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"

namespace quillory {

// What the system needs to create the main window.
struct MainWindowOptions {
    std::u16string_view className;  // shared by every copy of the program
    std::u16string_view title;
    ClientSize clientSize;           // pixels at the system DPI; the frame is added around it
    Colour background;               // painted before the first frame of the view
    std::uint32_t iconResource = 0;  // the program's icon, where the system uses resources
};

// The desktop's windowing: the main window and the one event loop that drives the process.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The DPI of the primary display when the process started; 96 at 100 % scale.
    [[nodiscard]] virtual std::uint32_t SystemDpi() const = 0;
    // Creates the main window hidden, at a position the system chooses, with its frame around the
    // client size; null when the class or the window cannot be created. Every event of the window
    // goes to the handler until Destroyed, which is the last.
    virtual Window* CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler) = 0;
    // Runs the event loop until Quit; returns the exit code Quit gave, or -1 when the loop failed.
    virtual int RunEventLoop() = 0;
    // Makes the running loop return with the exit code once the current event is handled.
    virtual void Quit(int exitCode) = 0;
};

}  // namespace quillory

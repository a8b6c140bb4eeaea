#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/WebView.h"
#include "platform/Window.h"

namespace quillory {

// Data another process sent to the main window: a tag that says what it is and a byte count with
// the bytes, as the sender gave them. Nothing of it is trusted: the bytes may be missing, of any
// size or malformed, and they stay valid only while the event is handled.
struct CopyData {
    std::uint64_t tag = 0;
    std::uint32_t byteCount = 0;
    const void* bytes = nullptr;
};

// What happened to the main window. Each kind is one window message of a desktop system, so an
// adapter maps messages onto events one to one; fields a kind does not use keep their defaults.
enum class WindowEventKind {
    Destroyed,         // the window is gone; no event follows
    Resized,           // the client area changed size, or the window was minimized
    EraseBackground,   // the client area needs its background before painting
    SettingChanged,    // some system setting changed, the colour scheme among them
    MinMaxInfo,        // the system asks for the window's size limits
    CopyData,          // another process sent data
    Timer,             // a timer of the window fired
    DpiChanged,        // the window now lies on a display of another DPI
    OpenPendingPaths,  // AppMessage::OpenPendingPaths, posted earlier, arrived
    RecreateWebView,   // AppMessage::RecreateWebView, posted earlier, arrived
    Activated,         // the window became the active one, or stopped being it
    FocusReceived,     // the window itself took the keyboard focus
    Moved,             // the window moved on the screen
    SessionEnding,     // the user's session ends; the process may be ended once this is answered
    Other,             // anything else; the system's default handling applies
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Other;
    bool minimized = false;              // Resized: minimized, rather than restored, maximized or sized;
                                         // Activated: the window is minimized
    bool active = false;                 // Activated: it became active, rather than inactive
    std::uint32_t timerId = 0;           // Timer
    WindowRect suggestedRect;            // DpiChanged: where the system suggests the window goes
    const CopyData* copyData = nullptr;  // CopyData: null when the sender gave no structure
};

// The application's answer to an event.
struct WindowAnswer {
    bool useDefault = false;                     // the system's default handling applies and gives the result
    std::intptr_t result = 0;                    // the message result otherwise (1 accepts copy-data)
    std::optional<Colour> fillBackground;        // EraseBackground: fill the client area with this
    std::optional<WindowSize> minimumTrackSize;  // MinMaxInfo: the smallest outer size; other limits stay
};

// Called on the loop's thread for every event of the window, starting while the window is being
// created; the window passed is the one being created.
using WindowEventHandler = std::function<WindowAnswer(Window& window, const WindowEvent& event)>;

}  // namespace quillory

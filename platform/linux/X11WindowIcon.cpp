/*
 * Finds the browser's window by polling, then holds one X connection on which it follows that
 * window's property changes. Looking and following alternate: a found window stops the timer, and
 * the window's destruction starts it again, while the connection and its watch stay for the next
 * window. Whenever the icon property gets a new value, its length is compared with the reader's
 * icons and they are written again if it differs.
 */
#include "platform/linux/X11WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/linux/X11Windows.h"

namespace quillory::linux_platform {

namespace {

constexpr std::chrono::milliseconds kLookInterval{250};
constexpr const char* kIconFile = "/assets/window-icons.argb";

// The browser's window may go away between two requests; Xlib's own handler would end the process.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// How many 32-bit items the window's icon property holds now.
unsigned long IconLength(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asking for zero items copies no icon data but still reports the bytes left unread. A single
    // 16 by 16 icon is width, height and 256 pixels, so 1032 bytes remain and the result is 258.
    const int read = ::XGetWindowProperty(display, window, property, 0, 0, False, XA_CARDINAL, &type, &format, &count,
                                          &after, &data);
    if (data != nullptr) ::XFree(data);
    return read == Success && type == XA_CARDINAL && format == 32 ? after / 4 : 0;
}

}  // namespace

struct X11WindowIcon::Connection {
    Display* display = nullptr;
    Atom iconAtom = None;
};

X11WindowIcon::X11WindowIcon(posix::EventLoop& loop, std::vector<unsigned long> icons)
    : loop_(loop), icons_(std::move(icons))
{
    const char* display = std::getenv("DISPLAY");
    // Without the timer no window is ever looked for, so no connection is opened either.
    if (icons_.empty() || display == nullptr || *display == '\0') return;
    lookTimer_ = loop_.AddTimer(kLookInterval, true, [this] { LookForWindow(); });
}

X11WindowIcon::~X11WindowIcon()
{
    if (lookTimer_ != 0) loop_.CancelTimer(lookTimer_);
    // The watch has to end before the display is closed, because closing it also closes the
    // descriptor being watched.
    if (watch_ != 0) loop_.StopWatching(watch_);
    if (connection_) ::XCloseDisplay(connection_->display);
}

std::vector<unsigned long> X11WindowIcon::ReadReaderIcons(const std::string& executableFolder)
{
    std::ifstream file(executableFolder + kIconFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<unsigned long> icons;
    icons.reserve(bytes.size() / 4);
    // Each item is stored lowest byte first: the bytes 01 02 03 04 give 0x04030201. One to three
    // bytes left at the end are ignored.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
        // Widened to long because Xlib takes 32-bit property items as an array of longs, even
        // where a long has 64 bits.
        icons.push_back(value);
    }
    return icons;
}

void X11WindowIcon::LookForWindow()
{
    const std::optional<unsigned long> window = BrowserWindowOnX11();
    if (!window) return;
    if (!connection_) {
        Display* display = ::XOpenDisplay(nullptr);
        // The timer is still running here, so the next tick tries again.
        if (display == nullptr) return;
        ::XSetErrorHandler(IgnoreError);
        connection_ = std::make_unique<Connection>(Connection{display, ::XInternAtom(display, "_NET_WM_ICON", False)});
        watch_ = loop_.Watch(ConnectionNumber(display), POLLIN, [this](short) { ReadEvents(); });
    }
    loop_.CancelTimer(lookTimer_);
    lookTimer_ = 0;
    window_ = *window;
    // Told of every change to the window's properties, and of its end.
    ::XSelectInput(connection_->display, window_, PropertyChangeMask | StructureNotifyMask);
    // Done after the events are selected, so a browser icon set in between is still reported.
    PutIcons();
    // Waiting for a reply in PutIcons can move events into Xlib's own queue, where the descriptor
    // no longer shows them as readable, so they are handled now.
    ReadEvents();
}

void X11WindowIcon::ReadEvents()
{
    while (::XPending(connection_->display) > 0) {
        XEvent event{};
        ::XNextEvent(connection_->display, &event);
        // Events of an earlier window may still be queued, and after a destruction window_ is 0,
        // which matches none.
        if (event.xany.window != window_) continue;
        if (event.type == PropertyNotify && event.xproperty.atom == connection_->iconAtom &&
            event.xproperty.state == PropertyNewValue) {
            PutIcons();
        } else if (event.type == DestroyNotify) {
            window_ = 0;
            if (lookTimer_ == 0) lookTimer_ = loop_.AddTimer(kLookInterval, true, [this] { LookForWindow(); });
        }
    }
}

// Unless the window holds the reader's icons already: their own change is told too.
void X11WindowIcon::PutIcons()
{
    Display* display = connection_->display;
    if (window_ == 0 || IconLength(display, window_, connection_->iconAtom) == icons_.size()) return;
    ::XChangeProperty(display, window_, connection_->iconAtom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(icons_.data()), static_cast<int>(icons_.size()));
    ::XFlush(display);
}

}  // namespace quillory::linux_platform

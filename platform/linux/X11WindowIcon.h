#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/EventLoop.h"

namespace quillory::linux_platform {

// Keeps the reader's icons, drawn at every size from 16 to 256 pixels, on the browser's window. The
// browser puts only its page's 16-pixel icon there, which docks and window switchers blow up into a
// blur, and puts it back whenever the page's icon arrives again; each time, the reader's icons take
// its place. The window is looked for a few times a second until it shows, and again after the
// browser that had it is gone.
class X11WindowIcon {
public:
    // `icons` as _NET_WM_ICON holds them; nothing is done with none, or without an X display.
    X11WindowIcon(posix::EventLoop& loop, std::vector<unsigned long> icons);
    X11WindowIcon(const X11WindowIcon&) = delete;
    X11WindowIcon& operator=(const X11WindowIcon&) = delete;
    ~X11WindowIcon();

    // The icons of the program, from the assets beside it; empty when they cannot be read.
    static std::vector<unsigned long> ReadReaderIcons(const std::string& executableFolder);

private:
    void LookForWindow();
    void ReadEvents();
    void PutIcons();

    // The display connection, kept out of this header with Xlib's macros.
    struct Connection;

    posix::EventLoop& loop_;
    std::vector<unsigned long> icons_;
    std::unique_ptr<Connection> connection_;
    unsigned long window_ = 0;
    posix::EventLoop::Id lookTimer_ = 0;
    posix::EventLoop::Id watch_ = 0;
};

}  // namespace quillory::linux_platform

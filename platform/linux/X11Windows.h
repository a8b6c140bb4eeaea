#pragma once

#include <sys/types.h>

#include <optional>

namespace quillory::linux_platform {

// The X11 id of the visible top-level window of the browser this process started (its class is
// the reader's, and the client that made it, as the X server reports it, is a process that
// descends from this one), so that a dialog run as another program can be made to belong to it.
// Nothing without an X display, its X-Resource extension or such a window.
std::optional<unsigned long> BrowserWindowOnX11();

// Makes the visible top-level windows of the process `program` transient for `owner`, unless they
// already are. False while the program shows no window yet.
bool MakeTransientOnX11(pid_t program, unsigned long owner);

}  // namespace quillory::linux_platform

#include "platform/linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::linux_platform {

namespace {

constexpr std::string_view kWindowClass = "Quillory";

// A window may go away between two requests; Xlib's own handler would end the process for that.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold anything, so the fields are read after its last ')'.
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos) return 0;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + name + 1, " %c %ld", &state, &parent) != 2) return 0;
    return static_cast<pid_t>(parent);
}

// The browser may run under a wrapper script, so its process is this one's child or a descendant.
bool DescendsFromThisProcess(pid_t pid)
{
    const pid_t self = ::getpid();
    for (int depth = 0; depth < 32 && pid > 1; ++depth) {
        pid = ParentOf(pid);
        if (pid == self) return true;
    }
    return false;
}

// A property of 32-bit items, which Xlib hands over as longs.
std::vector<unsigned long> CardinalList(Display* display, Window window, const char* name, Atom type)
{
    const Atom property = ::XInternAtom(display, name, True);
    if (property == None) return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (::XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                             &data) == Success &&
        actualType == type && format == 32 && data != nullptr) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) ::XFree(data);
    return items;
}

// The windows the window manager lists; without one, the root's children that are shown.
std::vector<Window> TopLevelWindows(Display* display, Window root)
{
    std::vector<unsigned long> listed = CardinalList(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    if (!listed.empty()) return {listed.begin(), listed.end()};
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> shown;
    if (::XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (::XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown.push_back(children[i]);
        }
    }
    if (children != nullptr) ::XFree(children);
    return shown;
}

bool HasReaderClass(Display* display, Window window)
{
    XClassHint hint{};
    if (::XGetClassHint(display, window, &hint) == 0) return false;
    const bool ours = hint.res_class != nullptr && kWindowClass == hint.res_class;
    if (hint.res_name != nullptr) ::XFree(hint.res_name);
    if (hint.res_class != nullptr) ::XFree(hint.res_class);
    return ours;
}

// The display, with errors ignored while it is open; nothing when there is none.
class X11Connection {
public:
    X11Connection() : display_(::XOpenDisplay(nullptr))
    {
        if (display_ != nullptr) previous_ = ::XSetErrorHandler(IgnoreError);
    }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection()
    {
        if (display_ == nullptr) return;
        ::XCloseDisplay(display_);
        ::XSetErrorHandler(previous_);
    }

    [[nodiscard]] Display* Get() const { return display_; }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

std::optional<pid_t> ProcessOf(Display* display, Window window)
{
    const std::vector<unsigned long> pid = CardinalList(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (pid.size() != 1) return std::nullopt;
    return static_cast<pid_t>(pid[0]);
}

// The process of the client that made the window, as the X server knows it from that client's
// connection. _NET_WM_PID and the class are only what a client wrote, and any client may write
// them on any window of its own; nothing when the server cannot tell.
std::optional<pid_t> CreatorOf(Display* display, Window window)
{
    int eventBase = 0;
    int errorBase = 0;
    if (::XResQueryExtension(display, &eventBase, &errorBase) == 0) return std::nullopt;
    XResClientIdSpec query{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (::XResQueryClientIds(display, 1, &query, &count, &values) != Success) return std::nullopt;
    std::optional<pid_t> creator;
    for (long i = 0; i < count; ++i) {
        const pid_t pid = ::XResGetClientPid(&values[i]);
        if (pid > 0) creator = pid;
    }
    ::XResClientIdsDestroy(count, values);
    return creator;
}

}  // namespace

std::optional<unsigned long> BrowserWindowOnX11()
{
    const X11Connection connection;
    Display* display = connection.Get();
    if (display == nullptr) return std::nullopt;
    for (const Window window : TopLevelWindows(display, DefaultRootWindow(display))) {
        if (!HasReaderClass(display, window)) continue;
        const std::optional<pid_t> pid = CreatorOf(display, window);
        if (pid && DescendsFromThisProcess(*pid)) return window;
    }
    return std::nullopt;
}

bool MakeTransientOnX11(pid_t program, unsigned long owner)
{
    const X11Connection connection;
    Display* display = connection.Get();
    if (display == nullptr) return false;
    bool found = false;
    for (const Window window : TopLevelWindows(display, DefaultRootWindow(display))) {
        if (ProcessOf(display, window) != program) continue;
        found = true;
        Window current = None;
        if (::XGetTransientForHint(display, window, &current) == 0 || current != owner)
            ::XSetTransientForHint(display, window, owner);
    }
    return found;
}

}  // namespace quillory::linux_platform

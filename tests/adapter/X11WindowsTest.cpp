#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "platform/linux/X11Windows.h"

// Xlib's macros (None, Bool) would break the test framework's headers, so it comes after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillory::linux_platform {
namespace {

// A mapped top-level window of the reader's class on `display`, claiming to belong to `claimedPid`.
Window ShowReaderLikeWindow(Display* display, long claimedPid)
{
    const Window window = ::XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XClassHint hint{};
    char name[] = "quillory";
    char windowClass[] = "Quillory";
    hint.res_name = name;
    hint.res_class = windowClass;
    ::XSetClassHint(display, window, &hint);
    const Atom pidAtom = ::XInternAtom(display, "_NET_WM_PID", False);
    ::XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&claimedPid), 1);
    ::XMapWindow(display, window);
    ::XSync(display, False);
    return window;
}

// A child process that waits, so that its id stands for a process of ours.
class Child {
public:
    // With `makesWindow`, the child shows a reader-like window of its own first and says its id.
    explicit Child(bool makesWindow)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            unsigned long id = 0;
            if (makesWindow) {
                Display* own = ::XOpenDisplay(nullptr);
                if (own == nullptr) ::_exit(1);
                // It claims a process that is not ours: only who made the window counts.
                id = ShowReaderLikeWindow(own, 1);
            }
            (void)::write(ready[1], &id, sizeof id);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (::read(ready[0], &window_, sizeof window_) != sizeof window_) window_ = 0;
        ::close(ready[0]);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    pid_t Pid() const { return pid_; }
    unsigned long WindowId() const { return window_; }

private:
    pid_t pid_ = -1;
    unsigned long window_ = 0;
};

// Any client may give a window the reader's class and the id of one of our processes; the
// reader's window is the one a process of ours made, as the X server tells.
TEST(X11Windows, TheReadersWindowIsKnownByTheClientThatMadeItNotByWhatItClaims)
{
    Display* display = ::XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display";
    const Child waiting(false);
    ASSERT_GT(waiting.Pid(), 0);
    const Window decoy = ShowReaderLikeWindow(display, waiting.Pid());
    EXPECT_EQ(BrowserWindowOnX11(), std::nullopt) << "a decoy made by a process that is not the browser";

    const Child maker(true);
    ASSERT_NE(maker.WindowId(), 0u);
    EXPECT_EQ(BrowserWindowOnX11(), std::optional<unsigned long>(maker.WindowId()));
    ::XDestroyWindow(display, decoy);
    ::XCloseDisplay(display);
}

}  // namespace
}  // namespace quillory::linux_platform

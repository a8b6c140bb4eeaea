#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/DeferredSettingsStore.h"
#include "platform/Platform.h"
#include "platform/chromium/ChromiumClipboard.h"
#include "platform/chromium/ChromiumEnvironment.h"
#include "platform/chromium/ChromiumScreenshot.h"
#include "platform/chromium/ChromiumWindowSystem.h"
#include "platform/chromium/EventLoopServices.h"
#include "platform/linux/WindowedWebViewRuntime.h"
#include "platform/linux/X11WindowIcon.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/ForkedRunner.h"
#include "platform/posix/JsonSettingsStore.h"
#include "platform/posix/LoopTimers.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixFilePicker.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixLinkOpener.h"
#include "platform/posix/PosixSingleInstance.h"
#include "platform/posix/PosixUserSystem.h"
#include "platform/posix/TemporaryFolder.h"
#include "platform/posix/TerminationSignals.h"

namespace quillory::linux_platform {

struct LinuxOptions {
    // QUILLORY_SCREENSHOT: write a picture of the settled page here, then end.
    std::optional<std::string> screenshotFile;
};

// Every service the core needs, over the real system: the event loop, the files and settings, the
// browser as web view and window, the single-instance lock and socket. Members are declared in
// the order they are made; what the browser's window uses outlives it.
class LinuxPlatform {
public:
    explicit LinuxPlatform(const LinuxOptions& options);
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    Platform& Services() { return platform_; }

private:
    std::u16string ChooseProfile(std::u16string_view userDataFolder);
    void AttachPicker(pid_t picker, unsigned long owner);

    // Made when first needed, and removed last: after every browser that used it has stopped.
    std::optional<posix::TemporaryFolder> unownedProfile_;
    posix::EventLoop loop_;
    chromium::EventLoopServices loopServices_{loop_};
    posix::PosixFileSystem files_;
    posix::JsonSettingsStore settingsFile_ = posix::JsonSettingsStore::ForCurrentUser();
    posix::PosixClock clock_;
    posix::PosixEnvironment environment_;
    posix::PosixUserSystem user_;
    chromium::ChromiumWindowSystem windows_{loop_};
    posix::PosixSingleInstance singleInstance_;
    chromium::ChromiumRuntime chromium_{loopServices_, files_};
    WindowedWebViewRuntime runtime_;
    chromium::ChromiumClipboard clipboard_{windows_};
    posix::PosixLinkOpener links_{loop_};
    posix::PosixFilePicker picker_;
    ProcessSetup process_;
    posix::TerminationSignals signals_;
    // A burst of setting changes is saved once. What still waits is saved as soon as the loop has
    // ended, before the browser is stopped.
    posix::LoopTimers timers_{loop_};
    DeferredSettingsStore settings_{timers_, settingsFile_, std::chrono::milliseconds(200)};
    posix::ForkedRunner renderer_{loop_};
    std::unique_ptr<chromium::ChromiumScreenshot> screenshot_;
    std::unique_ptr<X11WindowIcon> windowIcon_;
    posix::EventLoop::Id attachTimer_ = 0;
    int attachTries_ = 0;
    Platform platform_;
};

}  // namespace quillory::linux_platform

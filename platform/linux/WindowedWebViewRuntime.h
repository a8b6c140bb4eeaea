#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/WebView.h"
#include "platform/chromium/ChromiumEnvironment.h"
#include "platform/chromium/ChromiumWindowSystem.h"

namespace quillory::linux_platform {

// The browser's profile folder for the folder the core asks for: the process's own, or empty when
// none can be had.
using ProfileChooser = std::function<std::u16string(std::u16string_view userDataFolder)>;

// The core's web-view runtime, with what a window made of the browser needs around it: each view
// becomes the window's content, and a view that cannot be made ends the window (after the core has
// shown why), since without a view there is nothing to show. The profile is chosen per process.
class WindowedWebViewRuntime final : public WebViewRuntime {
public:
    WindowedWebViewRuntime(chromium::ChromiumRuntime& runtime, chromium::ChromiumWindowSystem& windows,
                           posix::EventLoop& loop, ProfileChooser profiles)
        : runtime_(runtime), windows_(windows), loop_(loop), profiles_(std::move(profiles))
    {
    }

    HResult CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                              EnvironmentCreated completed) override;

private:
    // From the loop, after the core's completion has run and shown its message.
    void FailLater();

    chromium::ChromiumRuntime& runtime_;
    chromium::ChromiumWindowSystem& windows_;
    posix::EventLoop& loop_;
    ProfileChooser profiles_;
};

}  // namespace quillory::linux_platform

#pragma once

#include <chrono>
#include <memory>

#include "platform/WebView.h"
#include "platform/chromium/ChromiumBrowser.h"

namespace quillory::chromium {

class ChromiumWebView;

// A started browser, ready to give its one page to a view.
class ChromiumEnvironment final : public WebViewEnvironment {
public:
    ChromiumEnvironment(std::shared_ptr<ChromiumBrowser> browser, FileSystem& files,
                        std::chrono::milliseconds startupTimeout)
        : browser_(std::move(browser)), files_(files), startupTimeout_(startupTimeout)
    {
    }

    HResult CreateController(Window& parent, ControllerCreated completed) override;
    std::shared_ptr<WebResourceResponse> CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                   std::int32_t status, std::u16string_view reason,
                                                                   std::u16string_view headers) override;

private:
    std::shared_ptr<ChromiumBrowser> browser_;
    FileSystem& files_;
    std::chrono::milliseconds startupTimeout_;
    bool controllerCreated_ = false;
};

// Starts one browser per environment, with its own profile folder.
class ChromiumRuntime final : public WebViewRuntime {
public:
    // How long a browser may take to answer its first command, and then to have its page ready,
    // before start-up fails.
    static constexpr std::chrono::milliseconds kDefaultStartupTimeout{30'000};

    ChromiumRuntime(LoopServices& loop, FileSystem& files,
                    std::chrono::milliseconds startupTimeout = kDefaultStartupTimeout)
        : loop_(loop), files_(files), startupTimeout_(startupTimeout)
    {
    }

    HResult CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                              EnvironmentCreated completed) override;

private:
    LoopServices& loop_;
    FileSystem& files_;
    std::chrono::milliseconds startupTimeout_;
};

}  // namespace quillory::chromium

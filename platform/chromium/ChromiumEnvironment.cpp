#include "platform/chromium/ChromiumEnvironment.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/TextConversion.h"
#include "platform/chromium/ChromiumEventArgs.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/posix/PathText.h"

namespace quillory::chromium {

// The browser has one page, so an environment makes one view.
HResult ChromiumEnvironment::CreateController(Window&, ControllerCreated completed)
{
    if (controllerCreated_ || browser_->Channel().IsClosed()) return kFail;
    controllerCreated_ = true;
    const auto view = std::make_shared<ChromiumWebView>(browser_, files_);
    view->Start(std::move(completed), startupTimeout_);
    return kOk;
}

// The reason phrase has no place in the browser's response record.
std::shared_ptr<WebResourceResponse> ChromiumEnvironment::CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                                    std::int32_t status,
                                                                                    std::u16string_view,
                                                                                    std::u16string_view headers)
{
    return std::make_shared<ChromiumResourceResponse>(std::move(body), status, WideToUtf8(headers));
}

// The environment exists once the browser has answered its first command: a browser that cannot
// start, that exits at once (its profile is in use by another) or that never answers fails here,
// from the loop. One that never answers is given up on, which also stops it.
HResult ChromiumRuntime::CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                                           EnvironmentCreated completed)
{
    ChromiumLaunch launch;
    launch.executable = ChromiumExecutable();
    launch.userDataFolder = posix::PathBytesFromWide(userDataFolder);
    launch.browserArguments = SplitBrowserArguments(WideToUtf8(options.additionalBrowserArguments));
    launch.headless = ShouldRunHeadless();
    launch.runningAsRoot = ::geteuid() == 0;

    SystemError error = 0;
    std::shared_ptr<ChromiumBrowser> browser = ChromiumBrowser::Launch(loop_, launch, error);
    if (browser == nullptr) {
        // The box the core shows names the package; the terminal gets the path that was tried.
        std::fprintf(stderr, "Quillory: the browser %s could not be started: %s\n", launch.executable.c_str(),
                     std::strerror(static_cast<int>(error)));
        loop_.Post([completed] { completed(kFail, nullptr); });
        return kOk;
    }
    LoopServices& loop = loop_;
    const LoopServices::TimerId deadline =
        loop.AddTimer(startupTimeout_, false, [weak = std::weak_ptr<ChromiumBrowser>(browser)] {
            if (const auto unanswered = weak.lock()) unanswered->Channel().Close();
        });
    FileSystem& files = files_;
    const std::chrono::milliseconds timeout = startupTimeout_;
    browser->Channel().Send(
        "Browser.getVersion", "", {},
        [browser, &files, &loop, deadline, timeout, completed](const DevToolsReply& reply) {
            loop.CancelTimer(deadline);
            completed(reply.ok ? kOk : kFail,
                      reply.ok ? std::make_shared<ChromiumEnvironment>(browser, files, timeout) : nullptr);
        });
    return kOk;
}

}  // namespace quillory::chromium

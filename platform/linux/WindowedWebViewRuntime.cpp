/*
 * Wraps the browser's runtime and environment so that the window system learns how the making of a
 * view ends. A call to CreateEnvironment picks the profile, passes the request on and hands the
 * core a wrapped environment, whose CreateController then reports the finished view or a failure.
 * The core's own completion runs before either report, and failures reach the window through a
 * task posted to the loop.
 */
#include "platform/linux/WindowedWebViewRuntime.h"

#include "platform/chromium/ChromiumWebView.h"

namespace quillory::linux_platform {

namespace {

// Passes everything on; only the controller's arrival is watched.
class WindowedEnvironment final : public WebViewEnvironment {
public:
    WindowedEnvironment(std::shared_ptr<WebViewEnvironment> inner, chromium::ChromiumWindowSystem& windows,
                        std::function<void()> fail)
        : inner_(std::move(inner)), windows_(windows), fail_(std::move(fail))
    {
    }

    HResult CreateController(Window& parent, ControllerCreated completed) override
    {
        // The callback takes its own copies instead of `this`, so it does not depend on this
        // environment still existing when the controller arrives.
        chromium::ChromiumWindowSystem& windows = windows_;
        const std::function<void()> fail = fail_;
        const HResult result = inner_->CreateController(
            parent, [&windows, fail, completed](HResult made, const std::shared_ptr<WebViewController>& controller) {
                const auto view = std::dynamic_pointer_cast<chromium::ChromiumWebView>(controller);
                const HResult answer = completed(made, controller);
                // The state is read only after the completion has run, since that may already have
                // closed the view; a closed view is neither shown nor counted as a failure.
                if (Failed(made) || view == nullptr) {
                    fail();
                } else if (view->CurrentState() != chromium::ChromiumWebView::State::Closed) {
                    windows.ViewCreated(view);
                }
                return answer;
            });
        if (Failed(result)) fail_();
        return result;
    }

    std::shared_ptr<WebResourceResponse> CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                   std::int32_t status, std::u16string_view reason,
                                                                   std::u16string_view headers) override
    {
        return inner_->CreateWebResourceResponse(std::move(body), status, reason, headers);
    }

private:
    std::shared_ptr<WebViewEnvironment> inner_;
    chromium::ChromiumWindowSystem& windows_;
    std::function<void()> fail_;
};

}  // namespace

void WindowedWebViewRuntime::FailLater()
{
    chromium::ChromiumWindowSystem& windows = windows_;
    // The task refers to the window system alone, so it can still run after this runtime is gone,
    // but not after the window system is.
    loop_.Post([&windows] { windows.FailMainWindow(); });
}

HResult WindowedWebViewRuntime::CreateEnvironment(std::u16string_view userDataFolder,
                                                  const WebViewEnvironmentOptions& options,
                                                  EnvironmentCreated completed)
{
    windows_.ViewRequested();
    const std::u16string profile = profiles_(userDataFolder);
    if (profile.empty()) {
        // The completion is not called on this path; the caller learns of the failure from the
        // returned kFail.
        FailLater();
        return kFail;
    }
    chromium::ChromiumWindowSystem& windows = windows_;
    // Holds `this` and is copied into each environment made here, so the runtime must outlive them
    // and their pending callbacks.
    const std::function<void()> fail = [this] { FailLater(); };
    const HResult result = runtime_.CreateEnvironment(
        profile, options, [&windows, fail, completed](HResult made, std::shared_ptr<WebViewEnvironment> created) {
            if (Failed(made) || created == nullptr) {
                const HResult answer = completed(made, nullptr);
                fail();
                return answer;
            }
            return completed(made, std::make_shared<WindowedEnvironment>(std::move(created), windows, fail));
        });
    if (Failed(result)) FailLater();
    return result;
}

}  // namespace quillory::linux_platform

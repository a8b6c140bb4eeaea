#include "platform/chromium/ChromiumWindowSystem.h"

#include <cstdio>

#include "platform/chromium/ChromiumProcess.h"

namespace quillory::chromium {

// There is one main window per process; the browser shows it once a view is attached.
Window* ChromiumWindowSystem::CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler)
{
    if (window_ != nullptr) return nullptr;
    window_ =
        std::make_unique<ChromiumWindow>(loop_, std::move(handler), options.clientSize, std::u16string(options.title));
    return window_.get();
}

int ChromiumWindowSystem::RunEventLoop()
{
    if (!loop_.Run()) return -1;
    return failed_ ? 1 : exitCode_;
}

void ChromiumWindowSystem::Quit(int exitCode)
{
    exitCode_ = exitCode;
    loop_.Quit();
}

// The core answers a browser exit by posting itself a re-creation, which asks for a new
// environment; this check is posted after that message and so runs after it. When the core has
// given up (too many failures in a minute), no request came and the window ends.
void ChromiumWindowSystem::ViewCreated(const std::shared_ptr<ChromiumWebView>& view)
{
    if (window_ == nullptr || window_->IsDestroyed()) return;
    view->SetPageClosedHandler([this] { CloseMainWindow(); });
    view->AddProcessFailed([this](ProcessFailedArgs& args) {
        if (args.Kind() != ProcessFailedKind::BrowserProcessExited) return;
        const std::uint64_t requestsBefore = viewRequests_;
        loop_.Post([this, requestsBefore] {
            if (viewRequests_ == requestsBefore) FailMainWindow();
        });
    });
    window_->AttachView(view);
    if (onView_) onView_(view);
}

void ChromiumWindowSystem::CloseMainWindow()
{
    if (window_ != nullptr) window_->Destroy();
}

// The window goes without a word on screen (the browser that would show one is gone), so the reason
// goes to the terminal or the session's log.
void ChromiumWindowSystem::FailMainWindow()
{
    if (window_ == nullptr || window_->IsDestroyed()) return;
    std::fprintf(stderr,
                 "Quillory: the browser %s stopped again after three restarts within a minute; it is not "
                 "started again, and Quillory closes.\n",
                 ChromiumExecutable().c_str());
    failed_ = true;
    window_->Destroy();
}

}  // namespace quillory::chromium

#include "platform/chromium/ChromiumBrowser.h"

namespace quillory::chromium {

std::shared_ptr<ChromiumBrowser> ChromiumBrowser::Launch(LoopServices& loop, const ChromiumLaunch& launch,
                                                         SystemError& error)
{
    std::unique_ptr<ChromiumProcess> process = ChromiumProcess::Start(launch, error);
    if (process == nullptr) return nullptr;
    std::shared_ptr<ChromiumBrowser> browser(new ChromiumBrowser(loop, std::move(process)));
    browser->Watch();
    return browser;
}

ChromiumBrowser::ChromiumBrowser(LoopServices& loop, std::unique_ptr<ChromiumProcess> process)
    : loop_(loop),
      process_(std::move(process)),
      pipe_(std::make_unique<DevToolsPipe>(process_->TakeReplyEnd(), process_->TakeCommandEnd()))
{
}

// While the channel works, the browser holds itself: a reply or event handler may let go of the
// last other owner (a start-up step that failed, a view torn down), and the browser is then
// stopped only after the channel has returned to the loop.
void ChromiumBrowser::Watch()
{
    const std::weak_ptr<ChromiumBrowser> weak = weak_from_this();
    loop_.WatchReadable(pipe_->ReadFd(), [weak] {
        if (const auto self = weak.lock()) self->pipe_->OnReadable();
    });
    loop_.WatchWritable(pipe_->WriteFd(), [weak] {
        if (const auto self = weak.lock()) self->pipe_->OnWritable();
    });
    DevToolsPipe& pipe = *pipe_;
    pipe.SetWriteInterestHandler([this](bool wanted) { loop_.SetWritableWanted(pipe_->WriteFd(), wanted); });
    pipe.SetClosedHandler([this] {
        loop_.Unwatch(pipe_->ReadFd());
        loop_.Unwatch(pipe_->WriteFd());
        process_->ExitStatus();
        if (!onExit_) return;
        const auto onExit = std::move(onExit_);
        onExit();
    });
}

ChromiumBrowser::~ChromiumBrowser()
{
    if (!pipe_->IsClosed()) {
        loop_.Unwatch(pipe_->ReadFd());
        loop_.Unwatch(pipe_->WriteFd());
    }
}

}  // namespace quillory::chromium

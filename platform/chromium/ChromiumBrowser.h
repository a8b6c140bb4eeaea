#pragma once

#include <functional>
#include <memory>

#include "platform/chromium/ChromiumProcess.h"
#include "platform/chromium/DevToolsPipe.h"
#include "platform/chromium/LoopServices.h"

namespace quillory::chromium {

// One running browser and its command channel, watched by the loop. Shared by the environment and
// the view made from it; the last owner stops the browser.
class ChromiumBrowser : public std::enable_shared_from_this<ChromiumBrowser> {
public:
    // Starts the browser; false and the errno when it could not be started at all.
    static std::shared_ptr<ChromiumBrowser> Launch(LoopServices& loop, const ChromiumLaunch& launch,
                                                   SystemError& error);

    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;
    ~ChromiumBrowser();

    DevToolsPipe& Channel() { return *pipe_; }
    LoopServices& Loop() { return loop_; }
    // Called once, from the loop, when the browser has gone: its channel ended.
    void SetExitHandler(std::function<void()> handler) { onExit_ = std::move(handler); }

private:
    ChromiumBrowser(LoopServices& loop, std::unique_ptr<ChromiumProcess> process);
    void Watch();

    LoopServices& loop_;
    // Declared first so that it is destroyed last: the channel closes before the process is stopped.
    std::unique_ptr<ChromiumProcess> process_;
    std::unique_ptr<DevToolsPipe> pipe_;
    std::function<void()> onExit_;
};

}  // namespace quillory::chromium

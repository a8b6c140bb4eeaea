#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/chromium/ChromiumWebView.h"
#include "platform/posix/EventLoop.h"

namespace quillory::chromium {

// Writes a PNG of the page once its current view has settled (the page marks its root element
// data-settled="true" when what is in sight is fully drawn), then reports; or reports failure
// when that has not happened in time. Watches each view it is given, the latest one only, on a
// session of its own so that the view's handling of its page is not disturbed.
class ChromiumScreenshot {
public:
    using Finished = std::function<void(bool written)>;
    static constexpr std::chrono::seconds kDeadline{20};

    // The deadline starts now.
    ChromiumScreenshot(posix::EventLoop& loop, std::string file, Finished finished);
    ChromiumScreenshot(const ChromiumScreenshot&) = delete;
    ChromiumScreenshot& operator=(const ChromiumScreenshot&) = delete;
    ~ChromiumScreenshot();

    void Watch(const std::shared_ptr<ChromiumWebView>& view);

private:
    void Poll();
    void Capture();
    void Finish(bool written, const char* failure);

    posix::EventLoop& loop_;
    std::string file_;
    Finished finished_;
    std::weak_ptr<ChromiumWebView> view_;
    std::string sessionId_;
    posix::EventLoop::Id pollTimer_ = 0;
    posix::EventLoop::Id deadline_ = 0;
    bool busy_ = false;  // a question to the page is on its way
    bool done_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quillory::chromium

/*
 * Adapts the program's event loop to the LoopServices interface. Tasks and timers pass straight
 * through to the loop, while descriptor watches are recorded in a map so that they can be
 * replaced, paused or ended by descriptor number. The loop is held by reference and must outlive
 * this object, whose destructor still calls it.
 */
#pragma once

#include <map>

#include "platform/chromium/LoopServices.h"
#include "platform/posix/EventLoop.h"

namespace quillory::chromium {

// The browser adapter's loop services on the program's event loop.
class EventLoopServices final : public LoopServices {
public:
    explicit EventLoopServices(posix::EventLoop& loop) : loop_(loop) {}
    // Not copyable: two objects holding the same watch ids would each stop them.
    EventLoopServices(const EventLoopServices&) = delete;
    EventLoopServices& operator=(const EventLoopServices&) = delete;
    ~EventLoopServices() override;

    void WatchReadable(int fd, std::function<void()> ready) override;
    void WatchWritable(int fd, std::function<void()> ready) override;
    void SetWritableWanted(int fd, bool wanted) override;
    void Unwatch(int fd) override;
    void Post(std::function<void()> task) override { loop_.Post(std::move(task)); }
    TimerId AddTimer(std::chrono::milliseconds delay, bool repeat, std::function<void()> task) override
    {
        return loop_.AddTimer(delay, repeat, std::move(task));
    }
    void CancelTimer(TimerId id) override { loop_.CancelTimer(id); }

private:
    struct Watched {
        posix::EventLoop::Id readable = 0;
        posix::EventLoop::Id writable = 0;
        std::function<void()> onWritable;
    };

    posix::EventLoop& loop_;
    std::map<int, Watched> watched_;
};

}  // namespace quillory::chromium

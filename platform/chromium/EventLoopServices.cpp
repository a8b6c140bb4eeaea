/*
 * Keeps, for each descriptor, the ids of its loop watches, where 0 means that none is active.
 * WatchWritable only stores a callback; SetWritableWanted starts and stops the actual watch, so
 * the callback has to be stored first.
 */
#include "platform/chromium/EventLoopServices.h"

#include <poll.h>

namespace quillory::chromium {

// Ends the watches still active, so that the loop keeps none of the callbacks registered here.
EventLoopServices::~EventLoopServices()
{
    while (!watched_.empty()) Unwatch(watched_.begin()->first);
}

void EventLoopServices::WatchReadable(int fd, std::function<void()> ready)
{
    Watched& watched = watched_[fd];
    if (watched.readable != 0) loop_.StopWatching(watched.readable);
    watched.readable = loop_.Watch(fd, POLLIN, [ready = std::move(ready)](short) { ready(); });
}

// The loop is asked about writability only while output waits; a writable pipe would otherwise
// wake it on every turn.
void EventLoopServices::WatchWritable(int fd, std::function<void()> ready)
{
    watched_[fd].onWritable = std::move(ready);
}

void EventLoopServices::SetWritableWanted(int fd, bool wanted)
{
    const auto found = watched_.find(fd);
    if (found == watched_.end()) return;
    Watched& watched = found->second;
    // Repeated requests do nothing, since a nonzero id shows the watch exists. The callback is
    // copied into it, so one stored later takes effect only after interest is switched off and on.
    if (wanted && watched.writable == 0 && watched.onWritable) {
        watched.writable = loop_.Watch(fd, POLLOUT, [ready = watched.onWritable](short) { ready(); });
    } else if (!wanted && watched.writable != 0) {
        loop_.StopWatching(watched.writable);
        watched.writable = 0;
    }
}

void EventLoopServices::Unwatch(int fd)
{
    const auto found = watched_.find(fd);
    if (found == watched_.end()) return;
    if (found->second.readable != 0) loop_.StopWatching(found->second.readable);
    if (found->second.writable != 0) loop_.StopWatching(found->second.writable);
    watched_.erase(found);
}

}  // namespace quillory::chromium

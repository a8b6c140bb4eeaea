#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/WindowEvent.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

// One hand-off on the socket: a header of the tag and the byte count (32 bits each, in the
// machine's order), the bytes, and the receiver's answer as a 32-bit result. A connection may
// carry several in turn.
struct HandOffHeader {
    std::uint32_t tag = 0;
    std::uint32_t byteCount = 0;
};
using HandOffAnswer = std::int32_t;
// More than any sender of ours makes; a larger count ends the connection unread.
inline constexpr std::uint32_t kHandOffSocketMaxBytes = 8u * 1024u * 1024u;

// The primary's end: listens on a socket path, accepts only processes of this user, and gives
// each complete message to the receiver on the loop. Nothing a peer does can block the loop: a
// peer that stops half-way is dropped after a while. The socket file goes with the listener.
class HandOffListener {
public:
    using Receiver = std::function<std::intptr_t(const CopyData& data)>;

    // Null when the socket cannot be made; a stale file at the path is replaced.
    static std::unique_ptr<HandOffListener> Listen(EventLoop& loop, std::string path, Receiver receiver);

    HandOffListener(const HandOffListener&) = delete;
    HandOffListener& operator=(const HandOffListener&) = delete;
    ~HandOffListener();

private:
    struct Connection {
        UniqueFd fd;
        std::string received;
        EventLoop::Id watch = 0;
        EventLoop::Id deadline = 0;
    };

    HandOffListener(EventLoop& loop, std::string path, UniqueFd socket, Receiver receiver);
    void Accept();
    void OnReadable(int fd);
    // False when the connection must end.
    bool AnswerComplete(Connection& connection);
    void Drop(int fd);

    EventLoop& loop_;
    std::string path_;
    UniqueFd socket_;
    Receiver receiver_;
    EventLoop::Id watch_ = 0;
    std::map<int, Connection> connections_;
};

}  // namespace quillory::posix

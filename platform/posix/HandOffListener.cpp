#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/HandOffSocket.h"

namespace quillory::posix {

namespace {

// A sender writes its message at once and waits for the answer; one that is this slow is gone.
constexpr std::chrono::milliseconds kConnectionDeadline{5'000};
// Launches that come together (a file manager opening a selection, one process per file) all wait
// in the queue while the loop is busy; the system caps this at its own limit.
constexpr int kBacklog = SOMAXCONN;

bool FromThisUser(int fd)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

// The path is only ever used by a process that holds the instance lock, so a file already there
// was left by one that ended without cleaning up.
std::unique_ptr<HandOffListener> HandOffListener::Listen(EventLoop& loop, std::string path, Receiver receiver)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return nullptr;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) return nullptr;
    ::unlink(path.c_str());
    // Only this user can enter the folder, so the socket needs no mode of its own.
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.Get(), kBacklog) != 0) {
        return nullptr;
    }
    return std::unique_ptr<HandOffListener>(
        new HandOffListener(loop, std::move(path), std::move(socket), std::move(receiver)));
}

HandOffListener::HandOffListener(EventLoop& loop, std::string path, UniqueFd socket, Receiver receiver)
    : loop_(loop), path_(std::move(path)), socket_(std::move(socket)), receiver_(std::move(receiver))
{
    watch_ = loop_.Watch(socket_.Get(), POLLIN, [this](short) { Accept(); });
}

HandOffListener::~HandOffListener()
{
    while (!connections_.empty()) Drop(connections_.begin()->first);
    loop_.StopWatching(watch_);
    ::unlink(path_.c_str());
}

void HandOffListener::Accept()
{
    for (;;) {
        UniqueFd accepted(::accept4(socket_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!accepted) return;
        if (!FromThisUser(accepted.Get())) continue;
        const int fd = accepted.Get();
        Connection& connection = connections_[fd];
        connection.fd = std::move(accepted);
        connection.watch = loop_.Watch(fd, POLLIN, [this, fd](short) { OnReadable(fd); });
        connection.deadline = loop_.AddTimer(kConnectionDeadline, false, [this, fd] { Drop(fd); });
    }
}

void HandOffListener::OnReadable(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            connection.received.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) break;
        Drop(fd);  // the sender is done, or gone
        return;
    }
    while (AnswerComplete(connection)) {
    }
    if (connection.fd.Get() < 0) Drop(fd);
}

// Answers the first message when all of it is there; a header that promises too much ends the
// connection before its bytes are waited for.
bool HandOffListener::AnswerComplete(Connection& connection)
{
    HandOffHeader header;
    if (connection.received.size() < sizeof header) return false;
    std::memcpy(&header, connection.received.data(), sizeof header);
    if (header.byteCount > kHandOffSocketMaxBytes) {
        connection.fd.Reset();
        return false;
    }
    const std::size_t total = sizeof header + header.byteCount;
    if (connection.received.size() < total) return false;

    CopyData data;
    data.tag = header.tag;
    data.byteCount = header.byteCount;
    data.bytes = header.byteCount == 0 ? nullptr : connection.received.data() + sizeof header;
    const auto answer = static_cast<HandOffAnswer>(receiver_(data));
    connection.received.erase(0, total);

    // The answer is four bytes on an idle socket: it fits at once, or the peer is not listening.
    if (::send(connection.fd.Get(), &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) {
        connection.fd.Reset();
        return false;
    }
    loop_.CancelTimer(connection.deadline);
    const int fd = connection.fd.Get();
    connection.deadline = loop_.AddTimer(kConnectionDeadline, false, [this, fd] { Drop(fd); });
    return true;
}

void HandOffListener::Drop(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    loop_.StopWatching(found->second.watch);
    loop_.CancelTimer(found->second.deadline);
    connections_.erase(found);
}

}  // namespace quillory::posix

/*
 * Lets one process own a lock file and listen on a socket beside it, and lets later launches find
 * that process and send it data. CreateLock opens the file, TryAcquire locks it and starts the
 * listener, and Release undoes both. A later launch calls FindMainWindows, which keeps its
 * connection under a token, and then SendCopyData with that token. Both sides build their file
 * names with LockFileName, so they must pass the same lock name. A lock refers back to the
 * PosixSingleInstance that made it, which must outlive it.
 */
#include "platform/posix/PosixSingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/posix/PathText.h"
#include "platform/posix/RuntimeFolder.h"

namespace quillory::posix {

namespace {

std::string ReadLink(const std::string& path)
{
    // readlink does not say when it cuts a target short, so a result that fills the buffer is read
    // again into one twice as large: 256 bytes, then 512. Failure gives an empty string.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, since poll would take that as a wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the descriptor until the deadline; false on time-out or failure.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    // The time left is worked out afresh each round, so signals cannot stretch the wait.
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, MillisecondsLeft(deadline));
        // poll also wakes for an error or a hang-up; without the event asked for, that is a
        // failure.
        if (ready > 0) return (watched.revents & events) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

bool SendAll(int fd, const char* bytes, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end this process. A partial send moves on and sends the rest.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool ReceiveAll(int fd, char* bytes, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t received = ::recv(fd, bytes, size, 0);
        if (received > 0) {
            bytes += received;
            size -= static_cast<std::size_t>(received);
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLIN, deadline)) return false;
        } else {
            // Zero bytes also end here: the peer closed before the full size had arrived.
            return false;
        }
    }
    return true;
}

}  // namespace

// The lock file holds the owner's process id while it is owned, and nothing once released, so a
// launch that finds an id there took over from an owner that ended without releasing.
class PosixInstanceLock final : public InstanceLock {
public:
    PosixInstanceLock(PosixSingleInstance& owner, std::string folder, std::string name, UniqueFd file)
        : owner_(owner), folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file))
    {
    }
    ~PosixInstanceLock() override
    {
        // Closing the file would drop the lock too, but would leave the process id in it, and the
        // next owner would report Abandoned.
        if (owning_) Release();
    }

    LockState TryAcquire() override
    {
        if (owning_) return LockState::Acquired;
        // The kernel drops this lock when its owner dies, but the file keeps its contents. That is
        // how an abandoned lock can be both free and marked.
        if (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? LockState::HeldElsewhere : LockState::Failed;
        }
        char first = 0;
        // Has to come before the truncation, which wipes the mark. One byte is enough to tell.
        const bool abandoned = ::pread(file_.Get(), &first, 1, 0) == 1;
        const std::string pid = std::to_string(::getpid());
        // Emptied first, because a shorter id would leave old digits behind: 98 written over 12345
        // would read 98345.
        if (::ftruncate(file_.Get(), 0) != 0 || ::pwrite(file_.Get(), pid.data(), pid.size(), 0) < 0) {
            ::flock(file_.Get(), LOCK_UN);
            return LockState::Failed;
        }
        owning_ = true;
        owner_.owned_ = name_;
        // Without a socket a later launch cannot reach this process; it still owns the lock, and
        // the later launch runs a window of its own after its wait.
        listener_ = HandOffListener::Listen(owner_.loop_, folder_ + "/" + name_ + ".socket", owner_.receiver_);
        return abandoned ? LockState::Abandoned : LockState::Acquired;
    }

    void Release() override
    {
        if (!owning_) return;
        // The listener goes first, so that no launch is handed to a process giving up its role.
        // The file is emptied while still locked; after the unlock it could already hold the next
        // owner's id.
        listener_.reset();
        (void)::ftruncate(file_.Get(), 0);
        ::flock(file_.Get(), LOCK_UN);
        owning_ = false;
        owner_.owned_.reset();
    }

private:
    PosixSingleInstance& owner_;
    std::string folder_;
    std::string name_;
    // Open for the life of this object, so TryAcquire can be called again after HeldElsewhere or
    // Release.
    UniqueFd file_;
    bool owning_ = false;
    std::unique_ptr<HandOffListener> listener_;
};

// Keeps what follows the last backslash and replaces other characters, '/' included, so the name
// stays inside the folder: "Local\My App" becomes "My_App". An empty name becomes "_", and ".x"
// becomes "_.x".
std::string LockFileName(std::u16string_view name)
{
    const std::size_t slash = name.rfind(u'\\');
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    std::string file;
    for (const char16_t unit : name) {
        const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                           (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-' || unit == u'_';
        file.push_back(plain ? static_cast<char>(unit) : '_');
    }
    if (file.empty() || file.front() == '.') file.insert(0, "_");
    return file;
}

std::u16string PosixSingleInstance::ExecutablePath() const { return WideFromPathBytes(ReadLink("/proc/self/exe")); }

std::uint32_t PosixSingleInstance::CurrentProcessId() const { return static_cast<std::uint32_t>(::getpid()); }

// Without a private folder there is no lock: this process runs its own window at once, and says
// why later launches will not reach it, since they open windows of their own.
std::unique_ptr<InstanceLock> PosixSingleInstance::CreateLock(std::u16string_view name)
{
    const std::optional<std::string> folder = UserRuntimeFolder();
    if (!folder) {
        std::fprintf(stderr,
                     "Quillory: there is no private runtime folder (XDG_RUNTIME_DIR is not one, and %s belongs to "
                     "another user, is open to others or is not a folder); this window takes no files from later "
                     "launches.\n",
                     FallbackRuntimeFolder().c_str());
        return nullptr;
    }
    const std::string file = LockFileName(name);
    // The lock belongs to the open file, so a child program that inherited the descriptor could
    // hold it after this process ends; O_CLOEXEC prevents that. O_NOFOLLOW makes the open fail if
    // the name is a link.
    UniqueFd fd(::open((*folder + "/" + file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return nullptr;
    return std::make_unique<PosixInstanceLock>(*this, *folder, file, std::move(fd));
}

// The primary is whoever listens on the lock's socket. Connecting never waits: a listener whose
// queue is full counts as not found this time, and the caller tries again.
std::vector<PeerWindow> PosixSingleInstance::FindMainWindows(std::u16string_view, std::u16string_view lockName)
{
    // Drops the connections of the previous search, so its tokens stop working.
    peers_.clear();
    const std::optional<std::string> folder = UserRuntimeFolder();
    if (!folder) return {};
    const std::string path = *folder + "/" + LockFileName(lockName) + ".socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing NUL must both fit: with Linux's 108 bytes, 107 is the longest path.
    if (path.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // The kernel supplies these credentials, not the peer. A listener run by another user counts
    // as not found.
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) return {};

    // The counter is not reset between searches, so an old token cannot match a newer connection.
    const std::uint64_t token = nextToken_++;
    peers_[token] = std::move(fd);
    return {PeerWindow{token, static_cast<std::uint32_t>(peer.pid)}};
}

std::u16string PosixSingleInstance::ProcessImagePath(std::uint32_t processId)
{
    // Empty when the process has gone or its link may not be read.
    return WideFromPathBytes(ReadLink("/proc/" + std::to_string(processId) + "/exe"));
}

bool PosixSingleInstance::SendCopyData(const PeerWindow& window, const CopyData& data,
                                       std::uint32_t timeoutMilliseconds, std::intptr_t& answer)
{
    const auto found = peers_.find(window.token);
    if (found == peers_.end()) return false;
    // The header carries the tag in 32 bits; a tag of 0x100000001 would arrive as 1.
    if (data.tag > UINT32_MAX || data.byteCount > kHandOffSocketMaxBytes) return false;
    if (data.byteCount > 0 && data.bytes == nullptr) return false;

    // Header first, then the payload. The header is copied as it lies in memory, which suits two
    // processes on one machine.
    std::string message(sizeof(HandOffHeader), '\0');
    const HandOffHeader header{static_cast<std::uint32_t>(data.tag), data.byteCount};
    std::memcpy(message.data(), &header, sizeof header);
    if (data.byteCount > 0) message.append(static_cast<const char*>(data.bytes), data.byteCount);

    // One deadline covers both directions: of 1000 ms, a send that takes 300 leaves 700 for the
    // answer.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    const int fd = found->second.Get();
    HandOffAnswer received = 0;
    if (!SendAll(fd, message.data(), message.size(), deadline) ||
        !ReceiveAll(fd, reinterpret_cast<char*>(&received), sizeof received, deadline)) {
        // The token dies with the connection, so the caller must search again before another try.
        peers_.erase(found);  // whatever else is on the way is not to be trusted as an answer
        return false;
    }
    // Written only on success; the connection stays open under its token.
    answer = received;
    return true;
}

}  // namespace quillory::posix

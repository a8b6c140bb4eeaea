/*
 * Answers questions about paths and opens files through system calls, turning each wide path into
 * bytes first. Methods that take an error report errno in it, or ENOENT for a path with a NUL,
 * which never reaches the system. Opening checks the file and then hands its descriptor to a
 * reader that owns it. One error code lies outside errno, so it needs its own text when described.
 */
#include "platform/posix/PosixFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/PathRules.h"
#include "platform/posix/PathText.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

namespace {

// Must be called straight after the failed call, before another one can change errno.
SystemError LastError() { return static_cast<SystemError>(errno); }

// A wide path as the bytes the system takes. A path with a NUL unit names nothing.
bool ToSystemPath(std::u16string_view path, std::string& bytes)
{
    // A C string ends at NUL, so "a\0b" would silently name "a".
    if (path.find(u'\0') != std::u16string_view::npos) return false;
    bytes = PathBytesFromWide(path);
    return true;
}

std::uint64_t WriteTimeOf(const struct stat& status)
{
    // Nanoseconds since the epoch: 1 s and 5 ns give 1'000'000'005.
    return static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
}

class PosixReadableFile final : public ReadableFile {
public:
    explicit PosixReadableFile(UniqueFd fd) : fd_(std::move(fd)) {}

    bool Size(std::uint64_t& size, SystemError& error) override
    {
        struct stat status {};
        if (::fstat(fd_.Get(), &status) != 0) {
            error = LastError();
            return false;
        }
        size = static_cast<std::uint64_t>(status.st_size);
        return true;
    }

    bool Read(char* buffer, std::size_t capacity, std::size_t& bytesRead, SystemError& error) override
    {
        // Only a signal repeats the read. End of file is a success with bytesRead 0, and a short
        // read is returned as it is.
        for (;;) {
            const ssize_t got = ::read(fd_.Get(), buffer, capacity);
            if (got >= 0) {
                bytesRead = static_cast<std::size_t>(got);
                return true;
            }
            if (errno != EINTR) {
                error = LastError();
                return false;
            }
        }
    }

private:
    UniqueFd fd_;
};

}  // namespace

bool PosixFileSystem::GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error)
{
    std::string bytes;
    if (!ToSystemPath(path, bytes)) {
        error = ENOENT;
        return false;
    }
    struct stat status {};
    // stat follows links, so the attributes are the target's and a dangling link fails with
    // ENOENT.
    if (::stat(bytes.c_str(), &status) != 0) {
        error = LastError();
        return false;
    }
    attributes.isDirectory = S_ISDIR(status.st_mode);
    attributes.writeTime = WriteTimeOf(status);
    attributes.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool PosixFileSystem::CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error)
{
    std::string bytes;
    if (!ToSystemPath(path, bytes)) {
        error = ENOENT;
        return false;
    }
    // Given no buffer, realpath allocates the result, which is freed below. It fails unless the
    // whole path exists.
    char* resolved = ::realpath(bytes.c_str(), nullptr);
    if (resolved == nullptr) {
        error = LastError();
        return false;
    }
    canonical = WideFromPathBytes(resolved);
    std::free(resolved);
    return true;
}

// Unlike CanonicalPath, this asks the system only for the working folder, and only for a relative
// path. It fails only when that folder cannot be named, for instance after it was removed.
bool PosixFileSystem::FullPath(std::u16string_view path, std::u16string& full)
{
    if (IsAbsolutePath(path, PathSyntax::Posix)) {
        full = LexicallyNormal(path, PathSyntax::Posix);
        return true;
    }
    char* current = ::getcwd(nullptr, 0);
    if (current == nullptr) return false;
    full = LexicallyNormal(JoinPath(WideFromPathBytes(current), path, PathSyntax::Posix), PathSyntax::Posix);
    std::free(current);
    return true;
}

std::unique_ptr<ReadableFile> PosixFileSystem::OpenForReading(std::u16string_view path, SystemError& error)
{
    std::string bytes;
    if (!ToSystemPath(path, bytes)) {
        error = ENOENT;
        return nullptr;
    }
    // Non-blocking, so that opening a FIFO with no writer returns at once; what is not a regular
    // file is refused before anything is read from it.
    UniqueFd fd(::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        error = LastError();
        return nullptr;
    }
    struct stat status {};
    // Asking the descriptor, not the path, makes sure that the file checked is the one read, even
    // if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &status) != 0) {
        error = LastError();
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = kNotRegularFile;
        return nullptr;
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    // Non-blocking mode was for the open alone; the reader treats EAGAIN as an error.
    if (flags != -1) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<PosixReadableFile>(std::move(fd));
}

// Each prefix in turn, from the root down. Folders made here are private to the user: they hold
// the browser's profile.
bool PosixFileSystem::CreateFolders(std::u16string_view path, SystemError& error)
{
    std::string bytes;
    if (!ToSystemPath(path, bytes) || bytes.empty()) {
        error = ENOENT;
        return false;
    }
    // The search starts at 1 so that a leading '/' gives no empty prefix: "/a/b" makes "/a", then
    // "/a/b". At npos, substr takes the whole path.
    for (std::size_t end = bytes.find('/', 1);; end = bytes.find('/', end + 1)) {
        const std::string prefix = bytes.substr(0, end);
        // EEXIST is also what a plain file gives. In the middle of the path the next mkdir then
        // fails; at its end the stat below finds it.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = LastError();
            return false;
        }
        if (end == std::string::npos) break;
    }
    struct stat status {};
    if (::stat(bytes.c_str(), &status) != 0) {
        error = LastError();
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

bool PosixFileSystem::IsMissingError(SystemError error) const
{
    // ENOTDIR means that a parent is not a folder, and ENAMETOOLONG that no such name can exist,
    // so both count as missing.
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

std::u16string PosixFileSystem::DescribeError(SystemError error) const
{
    if (error == kNotRegularFile) return u"It is a pipe, socket or device, not a regular file.";
    // strerror_r in its GNU form may return a static string instead of filling the buffer.
    char buffer[256] = {};
    const char* text = ::strerror_r(static_cast<int>(error), buffer, sizeof buffer);
    std::u16string sentence = WideFromPathBytes(text);
    if (!sentence.empty()) sentence.push_back(u'.');
    return sentence;
}

}  // namespace quillory::posix

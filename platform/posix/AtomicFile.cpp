#include "platform/posix/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/UniqueFd.h"

namespace quillory::posix {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file is written and flushed to the disk before it takes the old file's name, so
// the rename never exposes a file whose blocks are not there yet.
bool WriteTemporary(UniqueFd fd, std::string_view contents)
{
    if (!WriteAll(fd.Get(), contents) || ::fsync(fd.Get()) != 0) return false;
    return ::close(fd.Release()) == 0;
}

// Makes the rename itself durable. Failing here changes nothing already done, so it is not a failure.
void FlushFolder(const std::string& folder)
{
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

}  // namespace

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents)
{
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return false;
    if (!WriteTemporary(std::move(fd), contents) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    FlushFolder(FolderOf(path));
    return true;
}

}  // namespace quillory::posix

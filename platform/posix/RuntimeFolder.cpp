/*
 * Picks the per-user folder for sockets and locks, taking the environment's choice if it passes
 * the privacy check and otherwise a folder named after the user id, which must pass the same
 * check.
 */
#include "platform/posix/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillory::posix {

namespace {

bool IsPrivateFolder(const std::string& path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test even when it points
    // to a private folder.
    if (::lstat(path.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

std::optional<std::string> UserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string path(runtime);
        if (IsPrivateFolder(path)) return path;
    }
    std::string path = FallbackRuntimeFolder();
    // EEXIST is accepted because an earlier launch may have made the folder; mkdir leaves an
    // existing folder's owner and mode alone, hence the check that follows.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!IsPrivateFolder(path)) return std::nullopt;
    return path;
}

std::string FallbackRuntimeFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    // For user 1000, "/tmp" gives "/tmp/quillory-1000", and "/var/tmp/" gets no second slash.
    return folder + (folder.back() == '/' ? "" : "/") + "quillory-" + std::to_string(::getuid());
}

}  // namespace quillory::posix

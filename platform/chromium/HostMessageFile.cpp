#include "platform/chromium/HostMessageFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/chromium/JsonText.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/RuntimeFolder.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::chromium {

namespace {

// A file left by a process that ended mid-way is never taken over: each name is tried once.
constexpr int kNameAttempts = 8;
constexpr std::string_view kNamePrefix = "quillory-page-message-";

bool IsPlainPath(std::string_view path)
{
    return std::all_of(path.begin(), path.end(), [](char c) { return c > ' ' && c < 0x7f && c != '"' && c != '\\'; });
}

// When the process started, in seconds since the epoch; 0 when that cannot be told.
std::time_t ProcessStartTime(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    // The 22nd field, counted from the state that follows the name as the 3rd, is the start in
    // clock ticks after boot.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    unsigned long long ticks = 0;
    if (std::from_chars(field.data(), field.data() + field.size(), ticks).ec != std::errc()) return 0;
    std::ifstream system("/proc/stat");
    for (std::string name; system >> name;) {
        if (name != "btime") {
            system.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        long long boot = 0;
        const long perSecond = ::sysconf(_SC_CLK_TCK);
        if (!(system >> boot) || perSecond <= 0) return 0;
        return static_cast<std::time_t>(boot +
                                        static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond)));
    }
    return 0;
}

// The file's writer is gone when no process has its id, or when the one that has it now started
// after the file was last written (the id was given again).
bool WriterHasEnded(int folder, const char* name, pid_t owner)
{
    if (::kill(owner, 0) != 0 && errno != EPERM) return errno == ESRCH;
    struct stat file {};
    if (::fstatat(folder, name, &file, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const std::time_t started = ProcessStartTime(owner);
    return started != 0 && started > file.st_mtime + 1;
}

// Written in slices, each cut before the start of a character, so that the escaped copy never
// holds more than a slice.
bool WriteAsAscii(int fd, std::string_view json)
{
    constexpr std::size_t kSlice = 1 << 20;
    std::string escaped;
    for (std::size_t at = 0; at < json.size();) {
        std::size_t end = std::min(json.size(), at + kSlice);
        for (int back = 0; back < 3 && end < json.size() && (static_cast<unsigned char>(json[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        escaped.clear();
        AppendAsciiJson(escaped, json.substr(at, end - at));
        if (!posix::WriteAll(fd, escaped)) return false;
        at = end;
    }
    return true;
}

}  // namespace

void HostMessageFile::RemoveLeftFiles()
{
    const std::optional<std::string> folder = posix::UserRuntimeFolder();
    if (!folder) return;
    DIR* entries = ::opendir(folder->c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kNamePrefix)) continue;
        const std::string_view rest = name.substr(kNamePrefix.size());
        pid_t owner = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
        if (error != std::errc() || owner <= 0 || end == rest.data() + rest.size() || *end != '-') continue;
        if (owner != ::getpid() && WriterHasEnded(::dirfd(entries), entry->d_name, owner)) {
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

std::unique_ptr<HostMessageFile> HostMessageFile::Write(std::string_view json)
{
    static std::atomic<unsigned long> counter{0};
    const std::optional<std::string> folder = posix::UserRuntimeFolder();
    if (!folder || !IsPlainPath(*folder)) return nullptr;
    RemoveLeftFiles();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = *folder + "/" + std::string(kNamePrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + ".json";
        posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::unique_ptr<HostMessageFile> file(new HostMessageFile(std::move(path)));
        if (!WriteAsAscii(fd.Get(), json)) return nullptr;
        return file;
    }
    return nullptr;
}

HostMessageFile::~HostMessageFile() { ::unlink(path_.c_str()); }

}  // namespace quillory::chromium

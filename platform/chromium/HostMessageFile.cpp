#include "platform/chromium/HostMessageFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>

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

// A process that ended while the page was reading leaves its file behind; the next one to write
// removes the files of processes that are gone. A file whose process id has been taken again stays
// until that process has gone too.
void RemoveLeftFiles(const std::string& folder)
{
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kNamePrefix)) continue;
        const std::string_view rest = name.substr(kNamePrefix.size());
        pid_t owner = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
        if (error != std::errc() || owner <= 0 || end == rest.data() + rest.size() || *end != '-') continue;
        if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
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

std::unique_ptr<HostMessageFile> HostMessageFile::Write(std::string_view json)
{
    static std::atomic<unsigned long> counter{0};
    const std::optional<std::string> folder = posix::UserRuntimeFolder();
    if (!folder || !IsPlainPath(*folder)) return nullptr;
    RemoveLeftFiles(*folder);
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

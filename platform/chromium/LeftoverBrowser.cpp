#include "platform/chromium/LeftoverBrowser.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

namespace quillory::chromium {

namespace {

constexpr int kEndWaitMilliseconds = 3000;
constexpr int kPollMilliseconds = 10;

// The browser's lock in its profile is a symbolic link to "<host name>-<process id>".
pid_t LockHolder(const std::string& userDataFolder)
{
    std::array<char, 512> target{};
    const ssize_t length = ::readlink((userDataFolder + "/SingletonLock").c_str(), target.data(), target.size() - 1);
    if (length <= 0) return -1;
    const std::string_view text(target.data(), static_cast<std::size_t>(length));
    const std::size_t dash = text.rfind('-');
    if (dash == std::string_view::npos) return -1;
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) != 0 || text.substr(0, dash) != host.data()) return -1;
    pid_t pid = -1;
    const std::string_view digits = text.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 1) return -1;
    return pid;
}

// Only a browser of this user, started over a pipe on exactly this profile, is one of ours: a lock
// is a file anyone who can write the folder could have made.
bool IsOurBrowser(pid_t pid, const std::string& userDataFolder)
{
    const std::string process = "/proc/" + std::to_string(pid);
    struct stat status {};
    if (::stat(process.c_str(), &status) != 0 || status.st_uid != ::getuid()) return false;
    std::ifstream file(process + "/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string profile = "--user-data-dir=" + userDataFolder;
    bool ownProfile = false;
    bool overPipe = false;
    for (std::size_t start = 0; start < line.size();) {
        std::size_t end = line.find('\0', start);
        if (end == std::string::npos) end = line.size();
        const std::string_view argument(line.data() + start, end - start);
        ownProfile = ownProfile || argument == profile;
        overPipe = overPipe || argument == "--remote-debugging-pipe";
        start = end + 1;
    }
    return ownProfile && overPipe;
}

bool IsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

// A browser whose reader was killed ends by itself once it sees its channel closed, but on a busy
// machine that can take longer than a new reader takes to start its own, which then finds the
// profile taken and stops at once. The old browser leads a process group of its own, with its
// renderers; the whole group is asked to end, and killed if it has not within a moment.
void EndLeftoverBrowser(const std::string& userDataFolder)
{
    const pid_t pid = LockHolder(userDataFolder);
    if (pid < 0 || !IsOurBrowser(pid, userDataFolder)) return;
    const pid_t target = ::getpgid(pid) == pid ? -pid : pid;
    ::kill(target, SIGTERM);
    const timespec interval{0, kPollMilliseconds * 1'000'000L};
    for (int waited = 0; waited < kEndWaitMilliseconds && !IsGone(pid); waited += kPollMilliseconds) {
        ::nanosleep(&interval, nullptr);
    }
    if (!IsGone(pid)) ::kill(target, SIGKILL);
}

}  // namespace quillory::chromium

#include "platform/chromium/ChromiumProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/chromium/LeftoverBrowser.h"
#include "platform/posix/ChildProcess.h"

extern char** environ;

namespace quillory::chromium {

namespace {

constexpr char kDefaultExecutable[] = "/usr/lib/chromium/chromium";
// Descriptors the child sees: commands in, replies out.
constexpr int kChildCommandFd = 3;
constexpr int kChildReplyFd = 4;
// The parent's pipe ends are moved above the descriptors the child expects, so that no dup2 in
// the child is a no-op that leaves close-on-exec set.
constexpr int kLowestParentFd = 10;
constexpr int kStopWaitMilliseconds = 3000;
constexpr int kStopPollMilliseconds = 10;
// The X11 window class; resources/linux/quillory.desktop names it too.
constexpr std::string_view kWindowClass = "Quillory";

// Switches the core may pass that must never reach the browser: they would open the sandbox of
// the page or the channel to others, or are decided here.
constexpr std::array<std::string_view, 7> kRefusedSwitches = {
    "--disable-web-security", "--allow-file-access-from-files", "--allow-file-access",       "--no-sandbox",
    "--user-data-dir",        "--remote-debugging-pipe",        "--remote-debugging-address"};

bool IsRefused(std::string_view argument)
{
    for (const std::string_view refused : kRefusedSwitches) {
        if (argument.substr(0, refused.size()) != refused) continue;
        if (argument.size() == refused.size() || argument[refused.size()] == '=') return true;
    }
    return false;
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

posix::UniqueFd MoveAbove(posix::UniqueFd fd)
{
    return posix::UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, kLowestParentFd));
}

void SleepMilliseconds(int milliseconds)
{
    timespec interval{0, static_cast<long>(milliseconds) * 1'000'000L};
    ::nanosleep(&interval, nullptr);
}

}  // namespace

std::string ChromiumExecutable()
{
    const char* chosen = std::getenv("QUILLORY_CHROMIUM");
    return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultExecutable;
}

bool HeadlessAsked()
{
    const char* headless = std::getenv("QUILLORY_HEADLESS");
    return headless != nullptr && std::string_view(headless) == "1";
}

bool ShouldRunHeadless() { return HeadlessAsked() || (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")); }

std::vector<std::string> SplitBrowserArguments(std::string_view arguments)
{
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start < arguments.size()) {
        const std::size_t end = std::min(arguments.find(' ', start), arguments.size());
        if (end > start) split.emplace_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    return split;
}

// The sandbox stays on for every user but root, whom Chromium refuses to run sandboxed. The
// window starts on an empty page: the reader page is loaded only once its requests are
// intercepted, so no error page shows first. What a reader never uses stays off: the omnibox
// pop-ups (two renderers), casting, translation, extensions, and the desktop keyring, which could
// ask the user to unlock it for a browser that stores no password.
// The browser's own log (desktop services it cannot reach, its end of the channel closing) is no
// news for the reader's user; arguments passed in may turn it back on.
// The window carries the reader's own class, the one its desktop entry names as StartupWMClass, and
// its own instance name, so that desktops group it and show it under the reader's name and icon,
// not the browser's.
std::vector<std::string> ChromiumCommandLine(const ChromiumLaunch& launch)
{
    std::vector<std::string> line = {
        launch.executable,
        "--remote-debugging-pipe",
        "--user-data-dir=" + launch.userDataFolder,
        "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,MediaRouter,DialMediaRouteProvider,Translate",
        "--disable-extensions",
        "--disable-default-apps",
        "--no-default-browser-check",
        "--password-store=basic",
        "--log-level=3"};
    if (launch.runningAsRoot) {
        // Without the sandbox the browser puts a warning bar above the page; a test run's switch is
        // what keeps it away.
        line.emplace_back("--no-sandbox");
        line.emplace_back("--test-type");
    }
    for (const std::string& argument : launch.browserArguments) {
        if (!IsRefused(argument)) line.push_back(argument);
    }
    if (launch.headless) {
        line.emplace_back("--headless=new");
        line.emplace_back("about:blank");
    } else {
        line.emplace_back("--window-size=1120,820");
        line.emplace_back("--class=" + std::string(kWindowClass));
        // The window's instance name is made from the first page's address: this empty page
        // (a document of no known type) names it "quillory".
        line.emplace_back("--app=data:quillory?,");
    }
    return line;
}

std::vector<std::string> BrowserEnvironment(const ChromiumLaunch& launch, char* const* inherited)
{
    constexpr std::string_view kConfigHome = "CHROME_CONFIG_HOME=";
    std::vector<std::string> environment;
    for (char* const* entry = inherited; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with(kConfigHome)) continue;
        environment.emplace_back(*entry);
    }
    environment.push_back(std::string(kConfigHome) + launch.userDataFolder);
    return environment;
}

ChromiumProcess::ChromiumProcess(pid_t pid, posix::UniqueFd commandEnd, posix::UniqueFd replyEnd)
    : pid_(pid), commandEnd_(std::move(commandEnd)), replyEnd_(std::move(replyEnd))
{
}

// A browser that writes to a channel we closed must not take us down with SIGPIPE.
std::unique_ptr<ChromiumProcess> ChromiumProcess::Start(const ChromiumLaunch& launch, SystemError& error)
{
    ::signal(SIGPIPE, SIG_IGN);

    int commandPipe[2];
    int replyPipe[2];
    if (::pipe2(commandPipe, O_CLOEXEC) != 0) {
        error = static_cast<SystemError>(errno);
        return nullptr;
    }
    posix::UniqueFd childCommand(commandPipe[0]);
    posix::UniqueFd parentCommand(commandPipe[1]);
    if (::pipe2(replyPipe, O_CLOEXEC) != 0) {
        error = static_cast<SystemError>(errno);
        return nullptr;
    }
    posix::UniqueFd parentReply(replyPipe[0]);
    posix::UniqueFd childReply(replyPipe[1]);
    childCommand = MoveAbove(std::move(childCommand));
    childReply = MoveAbove(std::move(childReply));
    parentCommand = MoveAbove(std::move(parentCommand));
    parentReply = MoveAbove(std::move(parentReply));
    if (!childCommand || !childReply || !parentCommand || !parentReply) {
        error = static_cast<SystemError>(errno);
        return nullptr;
    }

    EndLeftoverBrowser(launch.userDataFolder);
    posix::ProcessOptions options;
    options.descriptors = {{childCommand.Get(), kChildCommandFd}, {childReply.Get(), kChildReplyFd}};
    options.ownProcessGroup = true;
    options.environment = BrowserEnvironment(launch, environ);
    posix::StartedProcess started;
    if (const int failure = posix::StartProcess(ChromiumCommandLine(launch), options, started)) {
        error = static_cast<SystemError>(failure);
        return nullptr;
    }
    return std::unique_ptr<ChromiumProcess>(
        new ChromiumProcess(started.pid, std::move(parentCommand), std::move(parentReply)));
}

std::optional<int> ChromiumProcess::ExitStatus()
{
    if (status_ || pid_ < 0) return status_;
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) status_ = status;
    if (reaped < 0 && errno == ECHILD) status_ = 0;  // reaped elsewhere: it is gone all the same
    return status_;
}

// The browser leads a process group of its own, which holds whatever it started, and also the real
// browser when the executable is a wrapper that did not exec it: the whole group is asked to end.
bool ChromiumProcess::GroupIsGone() { return ExitStatus() && ::kill(-pid_, 0) != 0 && errno == ESRCH; }

// With its channel closed and asked to terminate, the browser exits within a moment and keeps its
// profile intact; only a group that does not is killed. This is the one wait the adapter makes, and
// only when tearing a browser down.
ChromiumProcess::~ChromiumProcess()
{
    commandEnd_.Reset();
    replyEnd_.Reset();
    if (pid_ < 0) return;
    ::kill(-pid_, SIGTERM);
    for (int waited = 0; waited < kStopWaitMilliseconds && !GroupIsGone(); waited += kStopPollMilliseconds) {
        SleepMilliseconds(kStopPollMilliseconds);
    }
    if (GroupIsGone()) return;
    ::kill(-pid_, SIGKILL);
    if (!ExitStatus()) ::waitpid(pid_, nullptr, 0);
}

}  // namespace quillory::chromium

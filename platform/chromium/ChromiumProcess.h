#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/posix/UniqueFd.h"

namespace quillory::chromium {

// How the browser is started. Text is bytes as the system takes them.
struct ChromiumLaunch {
    std::string executable;
    std::string userDataFolder;
    std::vector<std::string> browserArguments;  // the core's, filtered by ChromiumCommandLine
    bool headless = true;
    bool runningAsRoot = false;
};

// The adapter's own variables: $QUILLORY_CHROMIUM else Debian's binary; headless without a display
// or when QUILLORY_HEADLESS is 1.
std::string ChromiumExecutable();
bool ShouldRunHeadless();
// QUILLORY_HEADLESS is 1.
bool HeadlessAsked();

// The core's arguments split on blanks, as one string each.
std::vector<std::string> SplitBrowserArguments(std::string_view arguments);

// The whole argument vector, program name first.
std::vector<std::string> ChromiumCommandLine(const ChromiumLaunch& launch);

// The browser's environment: `inherited` ("NAME=value" entries) with the browser's own configuration
// folder, where it keeps its crash reports whatever the profile, moved into the profile.
std::vector<std::string> BrowserEnvironment(const ChromiumLaunch& launch, char* const* inherited);

// A running browser with its command channel: the parent's ends of the two pipes that the child
// sees as descriptors 3 (commands) and 4 (replies). Destroying it stops and reaps the browser.
class ChromiumProcess {
public:
    static std::unique_ptr<ChromiumProcess> Start(const ChromiumLaunch& launch, SystemError& error);

    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;
    ~ChromiumProcess();

    [[nodiscard]] pid_t Pid() const { return pid_; }
    // The ends move to the channel once; later calls give closed descriptors.
    posix::UniqueFd TakeReplyEnd() { return std::move(replyEnd_); }
    posix::UniqueFd TakeCommandEnd() { return std::move(commandEnd_); }

    // Without waiting: the wait status once the browser has exited, else nothing.
    std::optional<int> ExitStatus();

private:
    ChromiumProcess(pid_t pid, posix::UniqueFd commandEnd, posix::UniqueFd replyEnd);
    bool GroupIsGone();

    pid_t pid_ = -1;
    posix::UniqueFd commandEnd_;
    posix::UniqueFd replyEnd_;
    std::optional<int> status_;
};

}  // namespace quillory::chromium

/*
 * Checks how the browser is launched and stopped. The first tests fill a launch description and
 * inspect the argument list and environment built from it, without running anything. The last one
 * starts a shell script in the browser's place, learns the process id of the script's child
 * through a file, then destroys the process object and looks the child up in /proc.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/chromium/ChromiumProcess.h"
#include "platform/posix/TemporaryFolder.h"

namespace quillory::chromium {
namespace {

// Compares whole arguments, so "--disable-web-security-x" does not count as
// "--disable-web-security".
bool Has(const std::vector<std::string>& line, std::string_view argument)
{
    return std::find(line.begin(), line.end(), argument) != line.end();
}

TEST(ChromiumCommandLine, KeepsTheCoreArgumentsButNeverOnesThatOpenThePageOrTheChannel)
{
    ChromiumLaunch launch;
    launch.executable = "/usr/lib/chromium/chromium";
    launch.userDataFolder = "/tmp/p q";
    // The two blanks after --disable-gpu are deliberate: the empty string among the refused
    // arguments below checks that they leave no empty argument behind.
    launch.browserArguments = SplitBrowserArguments(
        "--disable-gpu  --disable-web-security --allow-file-access-from-files --no-sandbox --user-data-dir=/x "
        "--remote-debugging-address=0.0.0.0 --disable-web-security-x --remote-allow-origins=* "
        "--remote-debugging-port=9222");
    const std::vector<std::string> line = ChromiumCommandLine(launch);

    EXPECT_EQ(line.front(), "/usr/lib/chromium/chromium");
    EXPECT_TRUE(Has(line, "--remote-debugging-pipe"));
    EXPECT_TRUE(Has(line, "--user-data-dir=/tmp/p q"));
    EXPECT_TRUE(Has(line, "--disable-gpu"));
    EXPECT_TRUE(Has(line, "--disable-web-security-x"));  // another switch, only alike in its name
    EXPECT_TRUE(Has(line, "--remote-debugging-port=9222"));
    for (const char* refused : {"--disable-web-security", "--allow-file-access-from-files", "--no-sandbox",
                                "--user-data-dir=/x", "--remote-debugging-address=0.0.0.0", ""}) {
        EXPECT_FALSE(Has(line, refused)) << refused;
    }
    EXPECT_TRUE(Has(line, "--headless=new"));
}

// The browser keeps its crash reports in its configuration folder, not in the profile it is given.
TEST(BrowserEnvironment, PutsTheBrowsersOwnFolderInsideTheProfile)
{
    ChromiumLaunch launch;
    launch.userDataFolder = "/home/u/.local/share/Quillory/WebView2";
    // These strings are named and not const because the array holds plain pointers into them,
    // ended by a null pointer like a process environment.
    std::string home = "HOME=/home/u";
    std::string earlier = "CHROME_CONFIG_HOME=/home/u/.config";
    std::array<char*, 3> inherited = {home.data(), earlier.data(), nullptr};
    // Comparing the whole list also shows that the inherited CHROME_CONFIG_HOME is replaced, not
    // joined by a second entry.
    EXPECT_EQ(BrowserEnvironment(launch, inherited.data()),
              (std::vector<std::string>{"HOME=/home/u", "CHROME_CONFIG_HOME=/home/u/.local/share/Quillory/WebView2"}));
}

TEST(ChromiumCommandLine, SandboxOffOnlyForRootAndAWindowOfItsOwnWithADisplay)
{
    ChromiumLaunch launch;
    launch.executable = "chromium";
    launch.runningAsRoot = true;
    launch.headless = false;
    const std::vector<std::string> line = ChromiumCommandLine(launch);
    EXPECT_TRUE(Has(line, "--no-sandbox"));
    EXPECT_FALSE(Has(line, "--headless=new"));
    EXPECT_TRUE(Has(line, "--window-size=1120,820"));
    EXPECT_TRUE(Has(line, "--test-type"));  // no warning bar about the sandbox
    EXPECT_TRUE(Has(line, "--class=Quillory"));
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](const std::string& a) { return a.rfind("--app=", 0) == 0; }));
}

// Gone, or a zombie waiting for whoever adopted it.
bool HasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    // The fields read are the id, the name in parentheses and the state. A missing file fails the
    // extraction and counts as ended; the name must hold no blank, as in "(sleep)", or the state
    // would be misread.
    return !(stat >> pidField >> name >> state) || state == "Z";
}

// A wrapper that starts the browser without exec leaves it running as a grandchild of ours: ending
// the browser ends it too.
TEST(ChromiumProcess, EndingItEndsWhatAWrapperStarted)
{
    const posix::TemporaryFolder folder("quillory-process");
    const std::string wrapper = (folder.Path() / "browser.sh").string();
    const std::string pidFile = (folder.Path() / "child.pid").string();
    // The id is written under another name and then moved, so the polling loop below cannot read
    // half a number. The final wait keeps the script alive as the parent of sleep.
    std::ofstream(wrapper) << "#!/bin/sh\nsleep 300 &\necho $! > '" << pidFile << ".new'\nmv '" << pidFile << ".new' '"
                           << pidFile << "'\nwait\n";
    ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);

    ChromiumLaunch launch;
    launch.executable = wrapper;
    SystemError error = 0;
    std::unique_ptr<ChromiumProcess> process = ChromiumProcess::Start(launch, error);
    ASSERT_NE(process, nullptr) << error;
    pid_t started = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A failed read leaves started at 0, which the assertion after the loop reports.
    while (!(std::ifstream(pidFile) >> started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(started, 0);
    ASSERT_FALSE(HasEnded(started));

    process.reset();
    // Checked at once, without polling, so the destructor must have ended the child before it
    // returns.
    EXPECT_TRUE(HasEnded(started));
    // Keeps a failed run from leaving sleep behind.
    if (!HasEnded(started)) ::kill(started, SIGKILL);
}

}  // namespace
}  // namespace quillory::chromium

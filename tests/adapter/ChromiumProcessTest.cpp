#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/chromium/ChromiumProcess.h"

namespace quillory::chromium {
namespace {

bool Has(const std::vector<std::string>& line, std::string_view argument)
{
    return std::find(line.begin(), line.end(), argument) != line.end();
}

TEST(ChromiumCommandLine, KeepsTheCoreArgumentsButNeverOnesThatOpenThePageOrTheChannel)
{
    ChromiumLaunch launch;
    launch.executable = "/usr/lib/chromium/chromium";
    launch.userDataFolder = "/tmp/p q";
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
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](const std::string& a) { return a.rfind("--app=", 0) == 0; }));
}

}  // namespace
}  // namespace quillory::chromium
    EXPECT_TRUE(Has(line, "--class=Quillory"));

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "platform/chromium/ChromiumProcess.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/posix/LargePages.h"
#include "platform/posix/PathText.h"

namespace {

std::optional<std::string> ScreenshotFile()
{
    const char* file = std::getenv("QUILLORY_SCREENSHOT");
    if (file == nullptr || *file == '\0') return std::nullopt;
    return std::string(file);
}

}  // namespace

// Arguments are bytes; they reach the core as wide text that converts back to the same bytes.
int main(int argc, char** argv)
{
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(quillory::posix::WideFromPathBytes(argv[i]));

    quillory::posix::UseLargePagesForLargeBuffers();
    quillory::linux_platform::LinuxOptions options;
    options.screenshotFile = ScreenshotFile();
    if (quillory::chromium::ShouldRunHeadless() && !options.screenshotFile) {
        std::fprintf(stderr,
                     "Quillory is running without a window (no display, or QUILLORY_HEADLESS=1); "
                     "this is for tests. Set QUILLORY_SCREENSHOT=<file.png> for a picture.\n");
    }
    quillory::linux_platform::LinuxPlatform platform(options);
    return quillory::RunQuillory(platform.Services(), arguments, quillory::ShowCommand::Normal);
}

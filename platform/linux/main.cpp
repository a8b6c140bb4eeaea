#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Entry.h"
#include "platform/chromium/ChromiumProcess.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/posix/LargePages.h"
#include "platform/posix/PathText.h"

namespace {

constexpr int kExitNoDisplay = 1;

constexpr std::string_view kUsage =
    "Usage: quillory [FILE...]\n"
    "Shows Markdown files (.md, .markdown, .mdown, .mkd), each in a tab of one window. A later\n"
    "launch hands its files to the window already open.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "  --         every argument after it is a file, even one that begins with \"-\"\n"
    "\n"
    "Other arguments that begin with \"-\" are ignored.\n";

enum class InfoRequest { None, Help, Version };

// The first of --help and --version before a "--"; any other argument that begins with "-" is left
// to the core, which ignores it.
InfoRequest FindInfoRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") return InfoRequest::Help;
        if (argument == "--version") return InfoRequest::Version;
    }
    return InfoRequest::None;
}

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
    switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::Help: std::fputs(kUsage.data(), stdout); return 0;
    case InfoRequest::Version: std::printf("Quillory %s\n", QUILLORY_VERSION); return 0;
    case InfoRequest::None: break;
    }

    quillory::linux_platform::LinuxOptions options;
    options.screenshotFile = ScreenshotFile();
    if (quillory::chromium::ShouldRunHeadless() && !options.screenshotFile) {
        // Started from a terminal without a desktop, the reader would otherwise run with nothing to
        // show until it is killed.
        if (!quillory::chromium::HeadlessAsked()) {
            std::fputs(
                "Quillory needs a desktop to show its window, and neither DISPLAY nor "
                "WAYLAND_DISPLAY is set.\n",
                stderr);
            return kExitNoDisplay;
        }
        std::fputs(
            "Quillory is running without a window (QUILLORY_HEADLESS=1); this is for tests. "
            "Set QUILLORY_SCREENSHOT=<file.png> for a picture.\n",
            stderr);
    }

    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(quillory::posix::WideFromPathBytes(argv[i]));

    quillory::posix::UseLargePagesForLargeBuffers();
    quillory::linux_platform::LinuxPlatform platform(options);
    return quillory::RunQuillory(platform.Services(), arguments, quillory::ShowCommand::Normal);
}

// <shellapi.h> needs what <windows.h> declares before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <optional>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "platform/win32/ShowCommands.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32JobWorkerMain.h"
#include "platform/windows/WindowsPlatform.h"

namespace {

using UniqueArgumentList = quillory::win32::UniqueResource<LPWSTR*, &LocalFree>;

// The arguments as the system splits the process's command line, the program first; none when it
// cannot be split.
std::vector<std::u16string> CommandLineArguments()
{
    int count = 0;
    const UniqueArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::u16string> arguments;
    if (list == nullptr) return arguments;
    for (int index = 0; index < count; ++index) arguments.push_back(quillory::win32::FromWide(list.get()[index]));
    return arguments;
}

}  // namespace

// The command line is read again from the system, which keeps argument 0; the text given here
// lacks it. A job worker is told apart first, before anything of the reader is made.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    if (const std::optional<int> exitCode = quillory::win32::RunAsJobWorkerIfAsked()) return *exitCode;
    quillory::windows_platform::WindowsPlatform platform(instance, showCommand);
    return quillory::RunQuillory(platform.Services(), CommandLineArguments(),
                                 quillory::win32::ShowCommandFromSystem(showCommand));
}

/*
 * Starts a second program from the test executable's folder and follows it through its process
 * handle. StartHelper builds the command line and hands back the handle that WaitForExit waits on,
 * while UniqueName and CreateNamedEvent give a test names and events to pass to it.
 */
#include "tests/windows/HelperProcess.h"

#include "base/PathRules.h"
#include "platform/win32/WideText.h"

namespace quillory::win32::testing {

namespace {

constexpr std::u16string_view kHelperName = u"quillory_instance_helper.exe";

std::u16string ThisProgramPath()
{
    std::u16string path(32'768, u'\0');
    // The returned length leaves out the terminator, so the resize keeps just the path; a failed
    // call returns 0 and gives an empty one.
    const DWORD length = GetModuleFileNameW(nullptr, WideChars(path), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

}  // namespace

std::u16string HelperPath()
{
    return ParentFolder(ThisProgramPath(), PathSyntax::Windows) + u"\\" + std::u16string(kHelperName);
}

std::optional<HelperProcess> StartHelper(const std::vector<std::u16string>& arguments, const std::u16string& folder)
{
    const std::u16string program = HelperPath();
    // Not const, because CreateProcessW may write into the command line it is given.
    std::u16string commandLine = Quoted(program);
    for (const std::u16string& argument : arguments) commandLine += u" " + Quoted(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(WideChars(program), WideChars(commandLine), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : WideChars(folder), &startup, &started)) {
        return std::nullopt;
    }
    CloseHandle(started.hThread);
    return HelperProcess{UniqueHandle(started.hProcess), started.dwProcessId};
}

std::optional<DWORD> WaitForExit(HelperProcess& helper, DWORD milliseconds)
{
    if (WaitForSingleObject(helper.process.get(), milliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(helper.process.get(), 99);
        // TerminateProcess returns before the process has ended, so this waits again; the whole
        // call can take twice `milliseconds`.
        WaitForSingleObject(helper.process.get(), milliseconds);
        return std::nullopt;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(helper.process.get(), &code)) return std::nullopt;
    return code;
}

std::u16string UniqueName(std::u16string_view prefix)
{
    static unsigned counter = 0;
    std::string suffix = std::to_string(GetCurrentProcessId()) + "." + std::to_string(++counter);
    // Digits and a dot widen unit by unit: prefix "lock" in process 1234 first gives "lock1234.1".
    return std::u16string(prefix) + std::u16string(suffix.begin(), suffix.end());
}

UniqueHandle CreateNamedEvent(const std::u16string& name)
{
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, WideChars(name)));
}

}  // namespace quillory::win32::testing

// Starts the program on a machine without the WebView2 runtime and checks what the user sees: one
// error box captioned "Quillory could not start" over a main window that stays open, and nothing
// more after the box is dismissed. Exits 0 when all of that holds; says what went wrong otherwise.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kCaption[] = L"Quillory could not start";
constexpr wchar_t kText[] = L"Quillory could not initialize the WebView2 Runtime.";
constexpr wchar_t kMainWindowClass[] = L"Quillory.Reader.Window";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kPollMilliseconds = 50;
constexpr DWORD kStartMilliseconds = 60'000;
constexpr DWORD kExitMilliseconds = 30'000;
// Whether a second box comes cannot be waited for as an event: after the box and again after its
// dismissal, the program's own messages are given this long to bring one up.
constexpr DWORD kSettleMilliseconds = 2'000;

// A box is marked when first seen, since the system may give a later box the handle of one that
// was closed.
constexpr wchar_t kSeenMark[] = L"Quillory.StartupFailureBoxCheck.Seen";

struct Seen {
    DWORD process = 0;
    int boxes = 0;  // error boxes of the process seen so far
    std::vector<HWND> openBoxes;
    HWND mainWindow = nullptr;
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

BOOL CALLBACK Collect(HWND window, LPARAM context)
{
    auto& seen = *reinterpret_cast<Seen*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != seen.process) return TRUE;
    const std::wstring kind = ClassOf(window);
    if (kind == kDialogClass && IsWindowVisible(window)) {
        if (GetPropW(window, kSeenMark) == nullptr) {
            SetPropW(window, kSeenMark, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(1)));
            ++seen.boxes;
        }
        seen.openBoxes.push_back(window);
    }
    if (kind == kMainWindowClass) seen.mainWindow = window;
    return TRUE;
}

void Look(Seen& seen)
{
    seen.openBoxes.clear();
    seen.mainWindow = nullptr;
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&seen));
}

// Looks every poll until `done` holds or the time is up; true when it held.
template <typename Done>
bool LookUntil(Seen& seen, DWORD milliseconds, Done done)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        Look(seen);
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(kPollMilliseconds);
    }
}

int Fail(PROCESS_INFORMATION& program, const char* what)
{
    std::printf("FAILED: %s\n", what);
    TerminateProcess(program.hProcess, 2);
    WaitForSingleObject(program.hProcess, kExitMilliseconds);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::printf("usage: startup-failure-box-check <quillory.exe>\n");
        return 2;
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &program)) {
        std::printf("FAILED: cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    Seen seen;
    seen.process = program.dwProcessId;

    if (!LookUntil(seen, kStartMilliseconds, [&] { return !seen.openBoxes.empty(); })) {
        return Fail(program, "no error box appeared");
    }
    const HWND box = seen.openBoxes.front();
    const std::wstring caption = TextOf(box);
    wchar_t text[512] = {};
    GetDlgItemTextW(box, kMessageBoxTextId, text, 512);
    std::printf("box: caption \"%ls\", text \"%ls\"\n", caption.c_str(), text);
    if (caption != kCaption) return Fail(program, "the box has another caption");
    if (std::wstring(text) != kText) return Fail(program, "the box has another text");

    LookUntil(seen, kSettleMilliseconds, [] { return false; });
    if (seen.boxes != 1) return Fail(program, "a second box appeared over the first");

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (!LookUntil(seen, kExitMilliseconds, [&] { return seen.openBoxes.empty(); })) {
        return Fail(program, "the box did not close");
    }
    LookUntil(seen, kSettleMilliseconds, [] { return false; });
    if (seen.boxes != 1) return Fail(program, "another box appeared after the first was dismissed");
    if (seen.mainWindow == nullptr || !IsWindowVisible(seen.mainWindow)) {
        return Fail(program, "the main window did not stay open");
    }

    PostMessageW(seen.mainWindow, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(program.hProcess, kExitMilliseconds) != WAIT_OBJECT_0) {
        return Fail(program, "the program did not end when its window was closed");
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(program.hProcess, &exitCode);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    if (exitCode != 0) {
        std::printf("FAILED: the program ended with %lu\n", exitCode);
        return 1;
    }
    std::printf("one error box, the window stayed open, and the program ended with 0\n");
    return 0;
}

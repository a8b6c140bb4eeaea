// A second program for the tests that need more than one process: one that holds a single-instance
// lock until it is killed, and one that runs the whole reader core over the real window and
// single-instance services, recording what its window receives.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "base/TextConversion.h"
#include "platform/win32/NativeWindow.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32FilePicker.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32LinkOpener.h"
#include "platform/win32/Win32ProcessSetup.h"
#include "platform/win32/Win32SingleInstance.h"
#include "platform/win32/Win32UserSystem.h"
#include "platform/win32/Win32WindowSystem.h"

namespace {

using namespace quillory;

constexpr DWORD kHoldMilliseconds = 60'000;  // the test kills the holder long before
constexpr std::u16string_view kSettingsKey = u"Software\\Quillory.Tests\\InstanceHelper";

void SetNamedEvent(const wchar_t* name)
{
    const win32::UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    if (event != nullptr) SetEvent(event.get());
}

int HoldLock(const wchar_t* lockName, const wchar_t* readyEvent)
{
    win32::Win32SingleInstance instance;
    const std::unique_ptr<InstanceLock> lock = instance.CreateLock(win32::FromWide(lockName));
    if (lock == nullptr || lock->TryAcquire() != LockState::Acquired) return 2;
    SetNamedEvent(readyEvent);
    Sleep(kHoldMilliseconds);
    return 0;
}

// Accepted and never answered: the view stays on its way, and no start-up failure box shows.
class PendingWebViewRuntime final : public WebViewRuntime {
public:
    HResult CreateEnvironment(std::u16string_view, const WebViewEnvironmentOptions&, EnvironmentCreated) override
    {
        return kOk;
    }
};

std::size_t SegmentCount(const CopyData& data, std::u16string& first)
{
    const auto* units = static_cast<const char16_t*>(data.bytes);
    std::size_t count = 0;
    std::u16string segment;
    for (std::size_t index = 0; index <= data.byteCount / 2; ++index) {
        if (index < data.byteCount / 2 && units[index] != u'\0') {
            segment.push_back(units[index]);
            continue;
        }
        if (!segment.empty() && count++ == 0) first = segment;
        segment.clear();
    }
    return count;
}

// The real window system, with a line in the log for every hand-off the window answers, and an
// event set when the loop starts.
class RecordingWindowSystem final : public WindowSystem {
public:
    RecordingWindowSystem(WindowSystem& inner, std::FILE* log, const wchar_t* readyEvent)
        : inner_(inner), log_(log), readyEvent_(readyEvent)
    {
    }

    std::uint32_t SystemDpi() const override { return inner_.SystemDpi(); }
    void Quit(int exitCode) override { inner_.Quit(exitCode); }

    int RunEventLoop() override
    {
        SetNamedEvent(readyEvent_);
        return inner_.RunEventLoop();
    }

    Window* CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler) override
    {
        return inner_.CreateMainWindow(options, [this, handler](Window& window, const WindowEvent& event) {
            const WindowAnswer answer = handler(window, event);
            if (event.kind == WindowEventKind::CopyData) RecordCopyData(event, answer);
            return answer;
        });
    }

private:
    void RecordCopyData(const WindowEvent& event, const WindowAnswer& answer)
    {
        std::u16string first;
        const std::size_t count = event.copyData != nullptr ? SegmentCount(*event.copyData, first) : 0;
        std::fprintf(log_, "copy-data %zu %s -> %lld\n", count, WideToUtf8(first).c_str(),
                     static_cast<long long>(answer.result));
        std::fflush(log_);
    }

    WindowSystem& inner_;
    std::FILE* log_;
    const wchar_t* readyEvent_;
};

int RunReader(const std::vector<std::u16string>& arguments, const wchar_t* logFile, const wchar_t* readyEvent)
{
    std::FILE* log = _wfopen(logFile, L"w");
    if (log == nullptr) return 2;

    win32::Win32FileSystem files;
    win32::RegistrySettingsStore settings{std::u16string(kSettingsKey)};
    win32::Win32Clock clock;
    win32::Win32Environment environment;
    win32::Win32UserSystem user;
    win32::Win32ProcessSetup process;
    win32::Win32WindowSystem realWindows(GetModuleHandleW(nullptr), SW_SHOWNORMAL);
    RecordingWindowSystem windows(realWindows, log, readyEvent);
    win32::Win32SingleInstance singleInstance;
    win32::Win32Clipboard clipboard;
    win32::Win32LinkOpener links;
    win32::Win32FilePicker picker;
    PendingWebViewRuntime runtime;
    Platform platform{files, settings, clock,   environment,    user,    runtime,         clipboard,
                      links, picker,   windows, singleInstance, process, WindowsWording()};

    const int exitCode = RunQuillory(platform, arguments, ShowCommand::Normal);
    std::fclose(log);
    return exitCode;
}

}  // namespace

//   hold-lock <lock name> <ready event>
//   run <log file> <ready event> [arguments for the reader...]
int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hold-lock" && argc == 4) return HoldLock(argv[2], argv[3]);
    if (mode == L"run" && argc >= 4) {
        std::vector<std::u16string> arguments{win32::FromWide(argv[0])};
        for (int index = 4; index < argc; ++index) arguments.push_back(win32::FromWide(argv[index]));
        return RunReader(arguments, argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: hold-lock <lock> <event> | run <log> <ready> [arguments...]\n");
    return 64;
}

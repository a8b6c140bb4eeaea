// The desktop's contracts against the Windows adapter on the real system (or Wine): the main
// window and its loop, the clipboard, the file-open dialog and the single-instance services. The
// tests answer the modal dialog as a user would, from a timer its own loop runs; other processes
// of the session are played by threads, which own mutexes as processes do.

#include <shobjidl.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/TextConversion.h"
#include "platform/win32/NativeWindow.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32FilePicker.h"
#include "platform/win32/Win32SingleInstance.h"
#include "platform/win32/Win32WindowSystem.h"
#include "tests/contract/ClipboardContract.h"
#include "tests/contract/ContractNames.h"
#include "tests/contract/FilePickerContract.h"
#include "tests/contract/SingleInstanceContract.h"
#include "tests/contract/SingleInstanceSessionContract.h"
#include "tests/contract/WindowSystemContract.h"
#include "tests/windows/ThreadDialogs.h"

namespace quillory::contract {
namespace {

namespace fs = std::filesystem;
using win32::WideChars;

constexpr std::chrono::milliseconds kPatience{10'000};
constexpr DWORD kLongestWaitMilliseconds = 20;

std::u16string UniqueName(std::u16string_view prefix)
{
    static unsigned counter = 0;
    return std::u16string(prefix) + Utf8ToWide(std::to_string(GetCurrentProcessId()) + "." + std::to_string(++counter));
}

// Turns this thread's message loop until the condition holds or the time is up; a condition that
// another thread makes true is looked at again at least every few milliseconds.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const auto wait = static_cast<DWORD>(std::min<long long>(left.count(), kLongestWaitMilliseconds));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message{};
        while (!condition() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

WindowAnswer SystemDefault()
{
    WindowAnswer answer;
    answer.useDefault = true;
    return answer;
}

// A window of the test's own, hidden, whose events go to `onEvent`.
Window* MakeWindow(win32::Win32WindowSystem& windows, std::u16string_view className,
                   std::function<void(Window&, const WindowEvent&)> onEvent = {})
{
    MainWindowOptions options;
    options.className = className;
    options.title = u"Contract";
    options.clientSize = {320, 200};
    return windows.CreateMainWindow(options, [onEvent](Window& window, const WindowEvent& event) {
        if (onEvent) onEvent(window, event);
        return SystemDefault();
    });
}

class DesktopWindows {
public:
    static constexpr const char* kName = "Win32";

    WindowSystem& Windows() { return windows_; }
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        return PumpUntil(condition, limit);
    }
    void CloseWindow()
    {
        if (const HWND window = win32::NativeWindowHandle(windows_.MainWindow())) SendMessageW(window, WM_CLOSE, 0, 0);
    }

private:
    win32::Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowSystemContract, DesktopWindows, TraitsName);

// Another program that holds the clipboard: a thread of its own opens it and keeps it open.
class ClipboardHolder {
public:
    ClipboardHolder() = default;
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    ~ClipboardHolder() { LetGo(); }

    bool Hold()
    {
        std::promise<bool> opened;
        std::future<bool> result = opened.get_future();
        holder_ = std::thread([this, opened = std::move(opened)]() mutable {
            const bool held = OpenClipboard(nullptr) != 0;
            opened.set_value(held);
            letGo_.get_future().wait();
            if (held) CloseClipboard();
        });
        return result.get();
    }

    void LetGo()
    {
        if (!holder_.joinable()) return;
        letGo_.set_value();
        holder_.join();
        letGo_ = {};
    }

private:
    std::thread holder_;
    std::promise<void> letGo_;
};

class SystemClipboard {
public:
    static constexpr const char* kName = "Win32";

    SystemClipboard() { owner_ = MakeWindow(windows_, u"Quillory.Contract.ClipboardOwner"); }

    Clipboard& Board() { return clipboard_; }
    Window* Owner() { return owner_; }

    std::optional<std::u16string> Contents()
    {
        if (!OpenClipboard(nullptr)) return std::nullopt;
        std::optional<std::u16string> text;
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = win32::FromWide(units);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    void HoldElsewhere(bool held)
    {
        if (held) {
            EXPECT_TRUE(holder_.Hold());
        } else {
            holder_.LetGo();
        }
    }

private:
    win32::Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    Window* owner_ = nullptr;
    win32::Win32Clipboard clipboard_;
    ClipboardHolder holder_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ClipboardContract, SystemClipboard, TraitsName);

// COM interfaces declare no destructor: the object is never deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Stands in for a desktop whose file-open dialog cannot be made: while registered, every request
// for the dialog's class gets this factory, which makes nothing.
class RefusingFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        return S_OK;
    }
    // The traits own it and revoke it before it goes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override
    {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

#pragma GCC diagnostic pop

// The user types the chosen files into the dialog's name box, quoted and in order, and presses
// Open; or presses Cancel. The files must exist, so the traits make them, and remove what they made.
class FileOpenDialog {
public:
    static constexpr const char* kName = "Win32";

    FileOpenDialog()
    {
        comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        watcher_ = MakeWindow(windows_, u"Quillory.Contract.DialogWatcher",
                              [this](Window& window, const WindowEvent& event) { Look(window, event); });
    }
    FileOpenDialog(const FileOpenDialog&) = delete;
    FileOpenDialog& operator=(const FileOpenDialog&) = delete;
    ~FileOpenDialog()
    {
        if (registration_ != 0) CoRevokeClassObject(registration_);
        picker_.reset();
        std::error_code ignored;
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) fs::remove(*made, ignored);
        if (comReady_) CoUninitialize();
    }

    FilePicker& Picker() { return picker_.has_value() ? *picker_ : picker_.emplace(); }
    PathSyntax Syntax() const { return PathSyntax::Windows; }

    void WillChoose(std::vector<std::u16string> paths)
    {
        std::u16string typed;
        for (const std::u16string& path : paths) {
            Make(path);
            typed += (typed.empty() ? u"\"" : u" \"") + path + u"\"";
        }
        answer_ = [typed](HWND dialog) {
            SetWindowTextW(FileNameBox(dialog), WideChars(typed));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        };
        watcher_->StartTimer(kLookTimer, kLookMilliseconds);
    }

    void WillCancel()
    {
        answer_ = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
        watcher_->StartTimer(kLookTimer, kLookMilliseconds);
    }

    void RemovePicker()
    {
        CoRegisterClassObject(CLSID_FileOpenDialog, &refusing_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &registration_);
    }

    bool WillHold() { return false; }
    void LetGo() {}
    bool IsShowing() { return win32::testing::FindThreadDialog() != nullptr; }
    void DestroyPicker() { picker_.reset(); }
    bool RunUntil(const std::function<bool()>& condition) { return PumpUntil(condition, kPatience); }

private:
    static constexpr std::uint32_t kLookTimer = 42;
    static constexpr std::uint32_t kLookMilliseconds = 50;
    // The name box: an edit of its own in Wine's dialog, a combo box with an edit in Windows'.
    static constexpr int kWineFileNameEdit = 1152;
    static constexpr int kWindowsFileNameCombo = 1148;

    static HWND FileNameBox(HWND dialog)
    {
        if (const HWND edit = GetDlgItem(dialog, kWineFileNameEdit)) return edit;
        return GetDlgItem(dialog, kWindowsFileNameCombo);
    }

    void Look(Window& window, const WindowEvent& event)
    {
        if (event.kind != WindowEventKind::Timer || event.timerId != kLookTimer) return;
        const HWND dialog = win32::testing::FindThreadDialog();
        if (dialog == nullptr || !answer_) return;
        window.StopTimer(kLookTimer);
        answer_(dialog);
    }

    void Make(const std::u16string& file)
    {
        const fs::path path(file);
        std::vector<fs::path> missing;
        for (fs::path folder = path.parent_path(); !folder.empty() && !fs::exists(folder);
             folder = folder.parent_path()) {
            missing.push_back(folder);
        }
        for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
            if (fs::create_directory(*folder)) made_.push_back(*folder);
        }
        if (fs::exists(path)) return;
        const win32::UniqueHandle created(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (created.get() != INVALID_HANDLE_VALUE) made_.push_back(path);
    }

    bool comReady_ = false;
    win32::Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    Window* watcher_ = nullptr;
    std::optional<win32::Win32FilePicker> picker_;
    std::function<void(HWND)> answer_;
    RefusingFactory refusing_;
    DWORD registration_ = 0;
    std::vector<fs::path> made_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FilePickerContract, FileOpenDialog, TraitsName);

// Another owner of a lock: a thread that takes it once and keeps it until told to let go. Mutexes
// belong to the thread that took them, as a process's to its threads.
class LockOwnerThread {
public:
    LockOwnerThread() = default;
    LockOwnerThread(const LockOwnerThread&) = delete;
    LockOwnerThread& operator=(const LockOwnerThread&) = delete;
    ~LockOwnerThread() { Release(); }

    // `release` false: the thread ends while it owns the lock, which leaves it abandoned. The lock's
    // handle stays open here, so that the mutex outlives the thread.
    LockState Acquire(std::u16string_view name, bool release)
    {
        Release();
        std::promise<LockState> acquired;
        std::future<LockState> state = acquired.get_future();
        owner_ = std::thread([this, name = std::u16string(name), release, acquired = std::move(acquired)]() mutable {
            lock_ = win32::Win32SingleInstance().CreateLock(name);
            const LockState got = lock_ != nullptr ? lock_->TryAcquire() : LockState::Failed;
            acquired.set_value(got);
            if (!release || (got != LockState::Acquired && got != LockState::Abandoned)) return;
            letGo_.get_future().wait();
            lock_->Release();
        });
        const LockState got = state.get();
        if (!release) owner_.join();
        return got;
    }

    void Release()
    {
        if (owner_.joinable()) {
            letGo_.set_value();
            owner_.join();
        }
        letGo_ = {};
        lock_.reset();
    }

private:
    std::thread owner_;
    std::promise<void> letGo_;
    std::unique_ptr<InstanceLock> lock_;
};

// A process of the session with a main window of the class: the real services, and a window
// whose copy-data goes to the receiver.
class WindowedInstance final : public SingleInstance {
public:
    using Receiver = std::function<std::intptr_t(const CopyData&)>;

    WindowedInstance(std::u16string_view windowClass, Receiver receiver) : receiver_(std::move(receiver))
    {
        MainWindowOptions options;
        options.className = windowClass;
        options.clientSize = {320, 200};
        windows_.CreateMainWindow(options, [this](Window&, const WindowEvent& event) {
            if (event.kind != WindowEventKind::CopyData) return SystemDefault();
            WindowAnswer answer;
            answer.result = event.copyData != nullptr ? receiver_(*event.copyData) : 0;
            return answer;
        });
    }

    std::u16string ExecutablePath() const override { return services_.ExecutablePath(); }
    std::uint32_t CurrentProcessId() const override { return services_.CurrentProcessId(); }
    std::unique_ptr<InstanceLock> CreateLock(std::u16string_view name) override { return services_.CreateLock(name); }
    std::vector<PeerWindow> FindMainWindows(std::u16string_view windowClass, std::u16string_view lockName) override
    {
        return services_.FindMainWindows(windowClass, lockName);
    }
    std::u16string ProcessImagePath(std::uint32_t processId) override { return services_.ProcessImagePath(processId); }
    bool SendCopyData(const PeerWindow& window, const CopyData& data, std::uint32_t timeoutMilliseconds,
                      std::intptr_t& answer) override
    {
        return services_.SendCopyData(window, data, timeoutMilliseconds, answer);
    }

private:
    Receiver receiver_;
    win32::Win32SingleInstance services_;
    win32::Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
};

class SessionInstances {
public:
    static constexpr const char* kName = "Win32";
    using Receiver = WindowedInstance::Receiver;

    SingleInstance& Instance() { return instance_; }
    std::u16string LockName() const { return lockName_; }
    std::u16string WindowClass() const { return windowClass_; }
    PathSyntax Syntax() const { return PathSyntax::Windows; }

    std::unique_ptr<SingleInstance> MakeInstance(Receiver receiver)
    {
        return std::make_unique<WindowedInstance>(windowClass_, std::move(receiver));
    }
    std::unique_ptr<SingleInstance> MakeLaunch() { return std::make_unique<win32::Win32SingleInstance>(); }
    LockState AcquireElsewhere(std::u16string_view name) { return other_.Acquire(name, true); }
    void ReleaseElsewhere() { other_.Release(); }
    bool AbandonElsewhere(std::u16string_view name) { return abandoner_.Acquire(name, false) == LockState::Acquired; }
    bool RunUntil(const std::function<bool()>& condition) { return PumpUntil(condition, kPatience); }

private:
    const std::u16string lockName_ = UniqueName(u"Local\\Quillory.Contract.Lock.");
    const std::u16string windowClass_ = UniqueName(u"Quillory.Contract.Instance.");
    win32::Win32SingleInstance instance_;
    LockOwnerThread other_;
    LockOwnerThread abandoner_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SingleInstanceContract, SessionInstances, TraitsName);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SingleInstanceSessionContract, SessionInstances, TraitsName);

}  // namespace
}  // namespace quillory::contract

#include "platform/win32/Win32SingleInstance.h"

#include <windows.h>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr DWORD kPathCapacity = 32'768;  // units, terminator included
// A bound on the windows looked at, so that a class whose windows come and go cannot keep the
// search going.
constexpr int kMaximumWindows = 4'096;

// The mutex outlives nothing: closing the handle lets the system destroy it with the last one, and
// an owner that ends without releasing it leaves it abandoned, which the next waiter is told.
class Win32InstanceLock final : public InstanceLock {
public:
    explicit Win32InstanceLock(UniqueHandle mutex) : mutex_(std::move(mutex)) {}

    LockState TryAcquire() override
    {
        switch (WaitForSingleObject(mutex_.get(), 0)) {
        case WAIT_OBJECT_0: return LockState::Acquired;
        case WAIT_ABANDONED: return LockState::Abandoned;
        case WAIT_TIMEOUT: return LockState::HeldElsewhere;
        default: return LockState::Failed;
        }
    }

    void Release() override { ReleaseMutex(mutex_.get()); }

private:
    UniqueHandle mutex_;
};

HWND WindowOf(const PeerWindow& window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.token)); }

}  // namespace

// A path as long as the buffer may have been cut short, so it counts as unknown.
std::u16string Win32SingleInstance::ExecutablePath() const
{
    std::u16string path(kPathCapacity, u'\0');
    const DWORD length = GetModuleFileNameW(nullptr, WideChars(path), kPathCapacity);
    if (length == 0 || length >= kPathCapacity) return {};
    path.resize(length);
    return path;
}

std::uint32_t Win32SingleInstance::CurrentProcessId() const { return GetCurrentProcessId(); }

std::unique_ptr<InstanceLock> Win32SingleInstance::CreateLock(std::u16string_view name)
{
    const std::u16string mutexName(name);
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, WideChars(mutexName)));
    if (mutex == nullptr) return nullptr;
    return std::make_unique<Win32InstanceLock>(std::move(mutex));
}

// Every copy of the program, wherever it is installed, registers the same class; the caller checks
// whose each window is.
std::vector<PeerWindow> Win32SingleInstance::FindMainWindows(std::u16string_view windowClass, std::u16string_view)
{
    const std::u16string className(windowClass);
    std::vector<PeerWindow> windows;
    HWND found = nullptr;
    for (int count = 0; count < kMaximumWindows; ++count) {
        found = FindWindowExW(nullptr, found, WideChars(className), nullptr);
        if (found == nullptr) break;
        DWORD processId = 0;
        if (GetWindowThreadProcessId(found, &processId) == 0) continue;
        windows.push_back({reinterpret_cast<std::uintptr_t>(found), processId});
    }
    return windows;
}

std::u16string Win32SingleInstance::ProcessImagePath(std::uint32_t processId)
{
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process == nullptr) return {};
    std::u16string image(kPathCapacity, u'\0');
    DWORD length = kPathCapacity;
    if (!QueryFullProcessImageNameW(process.get(), 0, WideChars(image), &length)) return {};
    image.resize(length);
    return image;
}

void Win32SingleInstance::AllowSetForeground(std::uint32_t processId) { AllowSetForegroundWindow(processId); }

// A hung primary is given up at once rather than after the whole time-out. The data is only read
// by the system, which copies it into the receiver.
bool Win32SingleInstance::SendCopyData(const PeerWindow& window, const CopyData& data,
                                       std::uint32_t timeoutMilliseconds, std::intptr_t& answer)
{
    COPYDATASTRUCT sent{};
    sent.dwData = static_cast<ULONG_PTR>(data.tag);
    sent.cbData = data.byteCount;
    sent.lpData = const_cast<void*>(data.bytes);
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(WindowOf(window), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&sent), SMTO_ABORTIFHUNG,
                            timeoutMilliseconds, &result) == 0) {
        return false;
    }
    answer = static_cast<std::intptr_t>(result);
    return true;
}

}  // namespace quillory::win32

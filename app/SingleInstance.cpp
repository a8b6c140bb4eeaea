#include "app/SingleInstance.h"

#include "app/ExecutablePath.h"
#include "app/HandOff.h"
#include "app/MainWindow.h"
#include "base/CaseMapping.h"
#include "base/PathRules.h"

namespace quillory {

namespace {

constexpr std::u16string_view kMutexNamePrefix = u"Local\\Quillory.Reader.";
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
constexpr std::uint64_t kFnvPrime = 0x100000001b3;
constexpr std::uint64_t kDecisionDeadlineMilliseconds = 5'000;
constexpr std::uint32_t kPauseMilliseconds = 50;

bool Owns(LockState state) { return state == LockState::Acquired || state == LockState::Abandoned; }

bool HandOffToPrimary(Platform& platform, std::u16string_view executablePath, std::u16string_view lockName,
                      const std::vector<std::u16string>& paths)
{
    const std::optional<PeerWindow> primary = FindPrimaryWindow(platform, executablePath, lockName);
    if (!primary) return false;
    platform.singleInstance.AllowSetForeground(primary->processId);
    return SendHandOffPaths(platform, *primary, paths);
}

}  // namespace

// One hash step per UTF-16 unit, not per byte.
std::u16string InstanceMutexName(std::u16string_view executablePath)
{
    std::uint64_t hash = kFnvOffsetBasis;
    for (const char16_t unit : UpperCase(executablePath)) {
        hash ^= unit;
        hash *= kFnvPrime;
    }
    constexpr std::u16string_view digits = u"0123456789abcdef";
    std::u16string name(kMutexNamePrefix);
    for (int shift = 60; shift >= 0; shift -= 4) name.push_back(digits[(hash >> shift) & 0xF]);
    return name;
}

// Compared as the file system compares paths: ignoring case on Windows, exactly on POSIX, where a
// name that differs in case is another file.
bool IsSameExecutable(Platform& platform, std::uint32_t processId, std::u16string_view executablePath)
{
    const std::u16string image = platform.singleInstance.ProcessImagePath(processId);
    if (image.empty()) return false;
    return PathsEqual(image, executablePath, platform.files.Syntax());
}

// Every copy of the program shares the window class, so the process behind each window is
// checked before it is trusted with paths.
std::optional<PeerWindow> FindPrimaryWindow(Platform& platform, std::u16string_view executablePath,
                                            std::u16string_view lockName)
{
    const std::uint32_t self = platform.singleInstance.CurrentProcessId();
    for (const PeerWindow& window : platform.singleInstance.FindMainWindows(kMainWindowClassName, lockName)) {
        if (window.processId == self) continue;
        if (IsSameExecutable(platform, window.processId, executablePath)) return window;
    }
    return std::nullopt;
}

InstanceDecision::~InstanceDecision()
{
    if (ownsLock && lock != nullptr) lock->Release();
}

// Each attempt sends every path again from the first: a primary that failed half-way may have
// taken some, but a tab that opens twice is found again, and a path lost is not. A primary that is
// busy can hold each send for its whole time-out, so the decision may outlast the deadline.
InstanceDecision DecideInstance(Platform& platform, const std::vector<std::u16string>& paths)
{
    InstanceDecision decision;
    const std::u16string executablePath = ReadExecutablePath(platform.singleInstance);
    if (executablePath.empty()) return decision;
    const std::u16string lockName = InstanceMutexName(executablePath);
    decision.lock = platform.singleInstance.CreateLock(lockName);
    if (decision.lock == nullptr) return decision;

    const std::uint64_t deadline = platform.clock.TickCount() + kDecisionDeadlineMilliseconds;
    LockState state = decision.lock->TryAcquire();
    while (!Owns(state)) {
        if (HandOffToPrimary(platform, executablePath, lockName, paths)) {
            decision.handedOff = true;
            return decision;
        }
        if (platform.clock.TickCount() >= deadline) return decision;
        platform.clock.Sleep(kPauseMilliseconds);
        state = decision.lock->TryAcquire();
    }
    decision.ownsLock = true;
    return decision;
}

}  // namespace quillory

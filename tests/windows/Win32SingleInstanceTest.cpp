/*
 * Checks the instance lock and the handover of paths between real processes, with a helper program
 * playing the other instance. Each test starts the helper with a mode word and freshly made names,
 * then waits on a named event until it is ready. What the helper did is judged from outside,
 * through the lock's state, exit codes, a log file and the window's title.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32SingleInstance.h"
#include "tests/windows/HelperProcess.h"

namespace quillory::win32::testing {
namespace {

// An upper bound, not a delay: a wait returns as soon as its object is signalled.
constexpr DWORD kProcessWaitMilliseconds = 30'000;

std::vector<std::string> ReadLines(const std::u16string& file)
{
    // A file that cannot be opened yields no lines, so a missing log shows up as a failed
    // comparison.
    std::ifstream stream(WideChars(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::u16string TemporaryFile(std::u16string_view prefix)
{
    std::u16string folder(MAX_PATH + 1, u'\0');
    // The returned length leaves out the terminator, so the resize cuts the buffer to the path
    // itself. That path ends in a backslash, which is why the name is appended directly.
    folder.resize(GetTempPathW(MAX_PATH + 1, WideChars(folder)));
    return folder + UniqueName(prefix) + u".log";
}

TEST(Win32SingleInstanceTest, LockIsHeldByItsOwnerAndAbandonedWhenTheOwnerDies)
{
    const std::u16string lockName = UniqueName(u"Local\\Quillory.Tests.Lock.");
    const std::u16string readyName = UniqueName(u"Local\\Quillory.Tests.Ready.");
    // Created before the helper starts and held through the wait, so the signal cannot come before
    // there is an event to receive it.
    const UniqueHandle ready = CreateNamedEvent(readyName);
    std::optional<HelperProcess> owner = StartHelper({u"hold-lock", lockName, readyName});
    ASSERT_TRUE(owner.has_value());
    ASSERT_EQ(WaitForSingleObject(ready.get(), kProcessWaitMilliseconds), WAIT_OBJECT_0);

    Win32SingleInstance instance;
    const std::unique_ptr<InstanceLock> lock = instance.CreateLock(lockName);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->TryAcquire(), LockState::HeldElsewhere);

    // Termination gives the owner no chance to release the lock. It is also asynchronous, so the
    // process handle is waited on before the lock is tried again.
    TerminateProcess(owner->process.get(), 1);
    ASSERT_EQ(WaitForSingleObject(owner->process.get(), kProcessWaitMilliseconds), WAIT_OBJECT_0);
    EXPECT_EQ(lock->TryAcquire(), LockState::Abandoned);
    lock->Release();
}

HWND MainWindowOf(std::uint32_t processId)
{
    // Readers started outside the test may have windows of this class too, so the process id picks
    // out the right one.
    for (const PeerWindow& window : Win32SingleInstance().FindMainWindows(u"Quillory.Reader.Window", u"")) {
        if (window.processId == processId) return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.token));
    }
    return nullptr;
}

std::u16string TitleOf(HWND window)
{
    std::u16string title(512, u'\0');
    // The call returns the copied length, so an untitled window gives an empty string and a title
    // over 511 units is cut.
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, WideChars(title), 512)));
    return title;
}

// The window's title once it is `expected`, or what it was when the wait ran out.
std::u16string WaitForTitle(HWND window, std::u16string_view expected, DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    // Read once before the loop, so even a wait of zero milliseconds returns the current title.
    std::u16string title = TitleOf(window);
    while (title != expected && GetTickCount64() < deadline) {
        Sleep(20);
        title = TitleOf(window);
    }
    return title;
}

// A primary runs the reader core with a real window; a second launch of the same program with 130
// paths, relative to its own folder, hands them over in messages of at most 64 and exits, and the
// primary opens them, the last one active.
TEST(Win32SingleInstanceTest, SecondLaunchHandsItsPathsToThePrimaryWindow)
{
    const std::u16string primaryLog = TemporaryFile(u"quillory-primary-");
    const std::u16string launchLog = TemporaryFile(u"quillory-launch-");
    const std::u16string primaryReady = UniqueName(u"Local\\Quillory.Tests.PrimaryReady.");
    const std::u16string launchReady = UniqueName(u"Local\\Quillory.Tests.LaunchReady.");
    const UniqueHandle primaryReadyEvent = CreateNamedEvent(primaryReady);
    const UniqueHandle launchReadyEvent = CreateNamedEvent(launchReady);

    std::optional<HelperProcess> primary = StartHelper({u"run", primaryLog, primaryReady});
    ASSERT_TRUE(primary.has_value());
    ASSERT_EQ(WaitForSingleObject(primaryReadyEvent.get(), kProcessWaitMilliseconds), WAIT_OBJECT_0);
    const HWND primaryWindow = MainWindowOf(primary->id);
    ASSERT_NE(primaryWindow, nullptr);

    const std::u16string folder = ParentFolder(HelperPath(), PathSyntax::Windows);
    std::vector<std::u16string> launch{u"run", launchLog, launchReady};
    // Starting at 1000 keeps the numbers four digits long, from doc1000.md to doc1129.md. Batches
    // of 64, 64 and 2 then begin at 1000, 1064 and 1128, the names expected in the log.
    for (int index = 0; index < 130; ++index) {
        launch.push_back(u"doc" + Utf8ToWide(std::to_string(1000 + index)) + u".md");
    }
    std::optional<HelperProcess> second = StartHelper(launch, folder);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(WaitForExit(*second, kProcessWaitMilliseconds), 0u);
    // The second process has already exited, so a wait of zero is enough: had it signalled the
    // event, the event would still be set or the wait would succeed at once.
    EXPECT_EQ(WaitForSingleObject(launchReadyEvent.get(), 0), WAIT_TIMEOUT) << "the launch made a window of its own";

    const std::string absolute = WideToUtf8(folder) + "\\doc";
    EXPECT_EQ(ReadLines(primaryLog), (std::vector<std::string>{
                                         "copy-data 64 " + absolute + "1000.md -> 1",
                                         "copy-data 64 " + absolute + "1064.md -> 1",
                                         "copy-data 2 " + absolute + "1128.md -> 1",
                                     }));
    EXPECT_EQ(WaitForTitle(primaryWindow, u"doc1129.md \u2014 Quillory", kProcessWaitMilliseconds),
              u"doc1129.md \u2014 Quillory");

    // The primary has to end before the logs are deleted, since a file it still held open could
    // refuse deletion.
    PostMessageW(primaryWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(*primary, kProcessWaitMilliseconds), 0u);
    DeleteFileW(WideChars(primaryLog));
    DeleteFileW(WideChars(launchLog));
}

}  // namespace
}  // namespace quillory::win32::testing

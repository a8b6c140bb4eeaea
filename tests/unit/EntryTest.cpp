/*
 * Tests how the program starts: which arguments are paths, which folder and lock name belong to
 * the executable, and the whole of RunQuillory on a fake platform. A launch that finds the lock
 * held elsewhere sends its paths to the running primary and ends; if no primary takes them in
 * time, or the lock becomes its own, it opens a window itself. Tests set the answers of lock,
 * peers and clock first, run once or more, and then read the start log and the messages received.
 * Time is virtual, so waiting costs nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Entry.h"
#include "app/ExecutablePath.h"
#include "app/SingleInstance.h"
#include "base/TextConversion.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::FakePeer;
using testing::FakePlatform;
using Calls = std::vector<std::string>;
using Paths = std::vector<std::u16string>;

// Belongs to the path C:\Apps\Reader\reader.exe. Launches that compute different names take
// different locks and cannot find out about each other, so the exact text matters.
constexpr char kLockName[] = "Local\\Quillory.Reader.9607f753fc9b9748";

TEST(CollectCommandLinePaths, DropsOptionsUntilDoubleDash)
{
    struct Case {
        Paths arguments;
        Paths paths;
    };
    // The first argument is the program and is skipped. A single dash counts as an option. The
    // first double dash is dropped and ends the options, so a second one is a path, and an empty
    // argument is kept as an empty path. A list without even a program name gives no paths.
    const Case cases[] = {
        {{u"reader.exe", u"-x", u"a.md", u"--", u"-b.md"}, {u"a.md", u"-b.md"}},
        {{u"reader.exe", u"", u"a.md"}, {u"", u"a.md"}},
        {{u"reader.exe", u"-", u"--", u"--", u""}, {u"--", u""}},
        {{u"reader.exe"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CollectCommandLinePaths(c.arguments), c.paths);
}

TEST(MakeAbsolutePath, ResolvesAgainstThisProcesssFolder)
{
    // The second argument is the current folder: a relative path is joined to it, and two dots go
    // up from Here to Launch. A path with its own drive ignores it.
    testing::FakeFileSystem files(PathSyntax::Windows, u"C:\\Launch\\Here");
    EXPECT_EQ(MakeAbsolutePath(files, u"notes\\a.md"), u"C:\\Launch\\Here\\notes\\a.md");
    EXPECT_EQ(MakeAbsolutePath(files, u"..\\b.md"), u"C:\\Launch\\b.md");
    EXPECT_EQ(MakeAbsolutePath(files, u"D:\\c.md"), u"D:\\c.md");
}

TEST(InstanceMutexName, HashesTheUpperCasedPathUnitByUnit)
{
    EXPECT_EQ(WideToUtf8(InstanceMutexName(u"C:\\Apps\\Reader\\reader.exe")), kLockName);
    // The same executable may be started through a path typed in another case, and both launches
    // must meet at one lock.
    EXPECT_EQ(InstanceMutexName(u"c:\\apps\\READER\\Reader.EXE"), InstanceMutexName(u"C:\\Apps\\Reader\\reader.exe"));
    EXPECT_NE(InstanceMutexName(u"C:\\Apps\\Reader2\\reader.exe"), InstanceMutexName(u"C:\\Apps\\Reader\\reader.exe"));
    // Beyond ASCII the simple mapping applies, whatever the user's locale: ä and Ä meet, ß stays.
    EXPECT_EQ(InstanceMutexName(u"/opt/\u00e4/q"), InstanceMutexName(u"/OPT/\u00c4/Q"));
    EXPECT_NE(InstanceMutexName(u"/opt/\u00df/q"), InstanceMutexName(u"/opt/SS/q"));
}

TEST(GetExecutableFolder, IsTheExecutablesFolderOrDot)
{
    FakePlatform fakes;
    EXPECT_EQ(GetExecutableFolder(fakes.platform), u"C:\\Apps\\Reader");
    fakes.singleInstance.executablePath.clear();
    EXPECT_EQ(GetExecutableFolder(fakes.platform), u".");
    // A path of this length is treated like an unknown one and gives the dot, not a folder cut
    // from it.
    fakes.singleInstance.executablePath = u"C:\\" + std::u16string(32'765, u'x');  // 32,768 units
    EXPECT_EQ(GetExecutableFolder(fakes.platform), u".");
}

// A later launch: the lock is held elsewhere and a primary of the same executable answers.
class SecondLaunch : public ::testing::Test {
protected:
    SecondLaunch()
    {
        // One entry is enough for any number of attempts: the last answer repeats, which the test
        // with a hundred waits depends on.
        fakes.singleInstance.lockAnswers = {LockState::HeldElsewhere};
        FakePeer primary;
        // The window's token is 7 and its process is 200; both return in the log as the target of
        // the send and of the foreground permission.
        primary.window = {7, 200};
        // Differs from this process's own path only in case, so it counts as the same executable
        // only if the comparison ignores case.
        primary.image = u"C:\\apps\\reader\\READER.exe";
        fakes.singleInstance.peers.push_back(primary);
    }

    // The fixture's primary stays last, as tests put other peers in front of it. The reference
    // points into the vector, so ask again after adding peers, and do not call this once they are
    // cleared.
    FakePeer& Primary() { return fakes.singleInstance.peers.back(); }
    // Puts a program name in front, because the first argument is not taken as a path.
    int Run(const Paths& paths)
    {
        Paths arguments{u"reader.exe"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        return RunQuillory(fakes.platform, arguments, ShowCommand::Normal);
    }
    // Gives the number of paths in each message in order of arrival, over all attempts since the
    // list was last cleared.
    std::vector<std::size_t> SegmentsPerMessage() const
    {
        std::vector<std::size_t> counts;
        for (const auto& message : fakes.singleInstance.received) counts.push_back(message.segments.size());
        return counts;
    }
    // The paths are absolute already, so they travel unchanged and can be compared with what was
    // received.
    static Paths Numbered(std::size_t count)
    {
        Paths paths;
        for (std::size_t i = 0; i < count; ++i) paths.push_back(u"C:\\Docs\\" + Utf8ToWide(std::to_string(i)) + u".md");
        return paths;
    }

    FakePlatform fakes;
};

TEST_F(SecondLaunch, WithoutPathsSendsOneEmptyMessageAndExits)
{
    EXPECT_EQ(Run({}), 0);
    // The permission to come to the foreground is given before the message goes out. No window is
    // created, and the lock is closed without a release because this process never held it.
    EXPECT_EQ(fakes.startLog,
              (Calls{"process.dpi-awareness", std::string("lock.create ") + kLockName, "lock.try held-elsewhere",
                     "instance.find Quillory.Reader.Window", "instance.allow-foreground 200",
                     "instance.send 7 0 bytes, time-out 5000", "lock.close"}));
    ASSERT_EQ(fakes.singleInstance.received.size(), 1u);
    EXPECT_EQ(fakes.singleInstance.received[0].tag, 0x51595231u);
    // With no paths there is nothing to point to, so the message carries a null pointer and a
    // length of 0.
    EXPECT_TRUE(fakes.singleInstance.received[0].nullBytes);
}

TEST_F(SecondLaunch, SendsAbsolutePathsSixtyFourToAMessageInOrder)
{
    struct Case {
        std::size_t paths;
        std::vector<std::size_t> messages;
    };
    // 130 paths split into 64, 64 and 2, while 128 fill two messages exactly and no empty third
    // one follows.
    for (const Case& c : {Case{130, {64, 64, 2}}, Case{128, {64, 64}}, Case{1, {1}}}) {
        // All cases share one platform, so messages of the previous run have to go first.
        fakes.singleInstance.received.clear();
        const Paths paths = Numbered(c.paths);
        EXPECT_EQ(Run(paths), 0);
        EXPECT_EQ(SegmentsPerMessage(), c.messages) << c.paths;
        Paths sent;
        for (const auto& message : fakes.singleInstance.received) {
            sent.insert(sent.end(), message.segments.begin(), message.segments.end());
        }
        // Joined together, the messages must give back the list in its order, across the borders
        // between them.
        EXPECT_EQ(sent, paths);
    }
}

TEST_F(SecondLaunch, RelativePathsTravelAbsoluteAndEmptyOnesAsEmptySegments)
{
    EXPECT_EQ(Run({u"a.md", u"", u"D:\\b.md"}), 0);
    ASSERT_EQ(fakes.singleInstance.received.size(), 1u);
    const Paths& sent = fakes.singleInstance.received[0].segments;
    ASSERT_EQ(sent.size(), 3u);
    // The expected path comes from the same fake file system, so the test does not depend on its
    // current folder.
    EXPECT_EQ(sent[0], MakeAbsolutePath(fakes.files, u"a.md"));
    EXPECT_EQ(sent[1], u"");
    EXPECT_EQ(sent[2], u"D:\\b.md");
}

TEST_F(SecondLaunch, SkipsItsOwnWindowAndOtherExecutables)
{
    // This peer has the same executable path as the process itself, so only its process id shows
    // that it is not another instance. The second peer shares the file name but lies in another
    // folder.
    FakePeer own;
    own.window = {1, fakes.singleInstance.processId};
    own.image = fakes.singleInstance.executablePath;
    FakePeer otherCopy;
    otherCopy.window = {2, 300};
    otherCopy.image = u"D:\\Other\\reader.exe";
    // Both go in front of the primary, so the search meets them first and has to pass over them.
    fakes.singleInstance.peers.insert(fakes.singleInstance.peers.begin(), {own, otherCopy});

    EXPECT_EQ(Run({u"C:\\a.md"}), 0);
    ASSERT_EQ(fakes.singleInstance.received.size(), 1u);
    EXPECT_EQ(fakes.singleInstance.received[0].token, 7u);
}

// A message refused half-way ends the attempt; the next one starts from the first path again.
TEST_F(SecondLaunch, EveryAttemptStartsFromTheFirstPath)
{
    // The first attempt sends 64 paths, and its second message is refused. After one sleep of 50
    // ms the second attempt sends 64, 64 and 2, with the last answer repeating. Refused messages
    // are recorded too, which makes five, and the one at index 2 opens the second attempt.
    Primary().answers = {1, 0, 1};
    const Paths paths = Numbered(130);
    EXPECT_EQ(Run(paths), 0);
    EXPECT_EQ(SegmentsPerMessage(), (std::vector<std::size_t>{64, 64, 64, 64, 2}));
    EXPECT_EQ(fakes.singleInstance.received[2].segments.front(), paths.front());
    EXPECT_EQ(fakes.clock.sleeps, std::vector<std::uint32_t>{50});
}

TEST_F(SecondLaunch, APrimaryThatRefusesIsTriedEveryFiftyMillisecondsForFiveSeconds)
{
    Primary().answers = {0};
    const std::uint64_t start = fakes.clock.now;
    EXPECT_EQ(Run({u"C:\\a.md"}), 0);

    // 100 sleeps of 50 ms use up the 5,000 ms. There is one send before each sleep and a last one
    // at the deadline, 101 in all.
    EXPECT_EQ(fakes.clock.sleeps, std::vector<std::uint32_t>(100, 50));
    EXPECT_EQ(fakes.singleInstance.received.size(), 101u);
    EXPECT_GE(fakes.clock.now - start, 5'000u);
    // It then runs its own window without owning the lock, so it never releases it.
    EXPECT_TRUE(fakes.windowSystem.created);
    EXPECT_EQ(fakes.startLog.back(), "lock.close");
    EXPECT_EQ(std::count(fakes.startLog.begin(), fakes.startLog.end(), "lock.release"), 0);
}

TEST_F(SecondLaunch, AHungPrimaryUsesUpTheDeadlineInOneSend)
{
    // One send takes as long as the whole deadline, so neither a sleep nor a second attempt
    // follows, and the program opens its own window.
    Primary().sendMilliseconds = 5'000;
    EXPECT_EQ(Run({u"C:\\a.md"}), 0);
    EXPECT_TRUE(fakes.clock.sleeps.empty());
    EXPECT_TRUE(fakes.singleInstance.received.empty());
    EXPECT_TRUE(fakes.windowSystem.created);
}

TEST_F(SecondLaunch, ALockFreedWhileWaitingMakesThisTheOwningPrimary)
{
    // With no peer to send to, each attempt can only try the lock again.
    fakes.singleInstance.peers.clear();
    // Two refusals cost two sleeps, and the third try gets the lock. From then on this process is
    // the owner and must release it at the end.
    fakes.singleInstance.lockAnswers = {LockState::HeldElsewhere, LockState::HeldElsewhere, LockState::Acquired};
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(fakes.clock.sleeps, (std::vector<std::uint32_t>{50, 50}));
    EXPECT_TRUE(fakes.windowSystem.created);
    EXPECT_EQ(Calls(fakes.startLog.end() - 2, fakes.startLog.end()), (Calls{"lock.release", "lock.close"}));
}

TEST(Startup, AnAbandonedLockIsOwnedAtOnce)
{
    FakePlatform fakes;
    // Abandoned means that the previous holder ended without releasing the lock. Ownership has
    // passed to this process all the same, so it does not look for a primary, and it releases the
    // lock like one it acquired normally.
    fakes.singleInstance.lockAnswers = {LockState::Abandoned};
    EXPECT_EQ(RunQuillory(fakes.platform, {u"reader.exe"}, ShowCommand::Normal), 0);
    EXPECT_TRUE(fakes.clock.sleeps.empty());
    EXPECT_EQ(std::count(fakes.startLog.begin(), fakes.startLog.end(), "instance.find Quillory.Reader.Window"), 0);
    EXPECT_EQ(Calls(fakes.startLog.end() - 2, fakes.startLog.end()), (Calls{"lock.release", "lock.close"}));
}

TEST(Startup, WithoutAnExecutablePathOrALockItRunsAloneOwningNothing)
{
    // Both ways of having no lock are covered: the path is too long to use, or the lock cannot be
    // created. The window must open in either case, and a lock that was never acquired must not be
    // released.
    for (const bool lockFails : {false, true}) {
        FakePlatform fakes;
        if (lockFails) {
            fakes.singleInstance.failLockCreation = true;
        } else {
            fakes.singleInstance.executablePath = u"C:\\" + std::u16string(32'765, u'x');
        }
        EXPECT_EQ(RunQuillory(fakes.platform, {u"reader.exe"}, ShowCommand::Normal), 0);
        EXPECT_TRUE(fakes.windowSystem.created);
        EXPECT_EQ(std::count(fakes.startLog.begin(), fakes.startLog.end(), "lock.release"), 0);
        EXPECT_EQ(std::count(fakes.startLog.begin(), fakes.startLog.end(), "lock.try acquired"), 0);
    }
}

// The whole start and end of a primary, in one sequence across the platform's services.
TEST(Startup, RunsInOrderAndTearsDownInReverse)
{
    FakePlatform fakes;
    // The stored theme shows in the log as the window's background colour and the dark title bar.
    fakes.settings.Put(u"Theme", std::u16string(u"dusk"));
    fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n");
    // The web view's requests are answered only once the loop runs, as they would be on a real
    // system. Destroying the window then leads to the quit with code 0 that ends the run.
    // Capturing by reference works because the platform outlives the loop.
    fakes.windowSystem.whileRunning = [&fakes](testing::FakeWindow& window) {
        fakes.webViewRuntime.CompleteAll();
        WindowEvent destroyed;
        destroyed.kind = WindowEventKind::Destroyed;
        window.Raise(destroyed);
    };

    EXPECT_EQ(
        RunQuillory(fakes.platform, {u"C:\\Apps\\Reader\\reader.exe", u"-x", u"C:\\Docs\\a.md"}, ShowCommand::Normal),
        0);
    // DPI awareness comes first, as it has to be set before a window exists. What was started ends
    // in reverse: the timer, then the components, then the lock, which is released before it is
    // closed. The option -x leaves no trace, and the title names the document that was opened.
    EXPECT_EQ(fakes.startLog,
              (Calls{"process.dpi-awareness", std::string("lock.create ") + kLockName, "lock.try acquired",
                     "process.components-on", "process.app-id Quillory.Reader",
                     "windows.create Quillory.Reader.Window \"Quillory\" 1120x820 background 34,30,25 icon 101",
                     "window.dark-title-bar on", "window.show normal", "window.title a.md \u2014 Quillory",
                     "window.start-timer 1 500", "windows.run-loop", "window.stop-timer 1", "windows.quit 0",
                     "process.components-off", "lock.release", "lock.close"}));
    ASSERT_FALSE(fakes.webViewRuntime.log.empty());
    EXPECT_EQ(fakes.webViewRuntime.log.front(), "runtime.create-environment");
    // The controller has to be closed, and nothing may call the web view after that.
    EXPECT_EQ(fakes.webViewRuntime.log.back(), "controller.close");
}

TEST(Startup, AWindowThatCannotBeCreatedEndsWithOneAfterTearingDown)
{
    FakePlatform fakes;
    fakes.windowSystem.failCreation = true;
    EXPECT_EQ(RunQuillory(fakes.platform, {u"reader.exe", u"C:\\a.md"}, ShowCommand::Normal), 1);
    // The next line steps back four entries from the end, which is valid only if there are that
    // many.
    ASSERT_GE(fakes.startLog.size(), 4u);
    const Calls tail(fakes.startLog.end() - 4, fakes.startLog.end());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the window's details open. The entries after it show that no loop ran before the
    // teardown.
    EXPECT_EQ(tail[0].rfind("windows.create ", 0), 0u);
    EXPECT_EQ(Calls(tail.begin() + 1, tail.end()), (Calls{"process.components-off", "lock.release", "lock.close"}));
}

TEST(Startup, AMinimizedStartLeavesTheTimerToRestore)
{
    FakePlatform fakes;
    // A failed start of the components does not stop the program: it still runs and returns 0.
    fakes.process.componentServicesStart = false;
    EXPECT_EQ(RunQuillory(fakes.platform, {u"reader.exe"}, ShowCommand::Minimized), 0);
    const Calls& log = fakes.startLog;
    // No timer may run for a window that starts minimized, although the window itself is still
    // shown in that state.
    EXPECT_EQ(std::count(log.begin(), log.end(), "window.start-timer 1 500"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "window.show minimized"), 1);
    // Components that did not start are not shut down.
    EXPECT_EQ(std::count(log.begin(), log.end(), "process.components-off"), 0);
}

}  // namespace
}  // namespace quillory

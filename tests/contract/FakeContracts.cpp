// The contracts run against the fakes the unit tests use, so that the core is not tested against
// promises no real system keeps.
//
// Not run here: the session part of single instance (SingleInstanceSessionContract). The fake
// does not model other processes; a test scripts what they answer (lockAnswers, peers), and any
// script is a session some real system could produce.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/contract/ClipboardContract.h"
#include "tests/contract/ClockContract.h"
#include "tests/contract/ContractNames.h"
#include "tests/contract/EnvironmentContract.h"
#include "tests/contract/FilePickerContract.h"
#include "tests/contract/FileSystemContract.h"
#include "tests/contract/LinkOpenerContract.h"
#include "tests/contract/SettingsStoreContract.h"
#include "tests/contract/SingleInstanceContract.h"
#include "tests/contract/UserSystemContract.h"
#include "tests/contract/WindowSystemContract.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory::contract {
namespace {

namespace fakes = quillory::testing;

// The fake speaks both path syntaxes; the unit tests use both.
template <PathSyntax kSyntax>
class FakeFiles {
public:
    static constexpr const char* kName = kSyntax == PathSyntax::Windows ? "WindowsSyntax" : "PosixSyntax";

    // The contract expects Root to exist as an empty folder before a test writes its first file.
    FakeFiles() { files_.AddFolder(Root()); }

    FileSystem& Files() { return files_; }
    std::u16string Root() const { return kSyntax == PathSyntax::Windows ? u"C:\\Contract" : u"/contract"; }
    // Lies outside Root, so a relative path resolved against the wrong folder shows up: b.md must
    // become D:\Work\b.md or /work/b.md, not a path under Contract.
    std::u16string CurrentFolder() const { return kSyntax == PathSyntax::Windows ? u"D:\\Work" : u"/work"; }
    bool WriteFile(std::u16string_view path, std::string_view contents)
    {
        files_.AddFile(path, std::string(contents));
        return true;
    }
    bool AddFolder(std::u16string_view path)
    {
        files_.AddFolder(path);
        return true;
    }
    bool Remove(std::u16string_view path)
    {
        files_.Remove(path);
        return true;
    }
    bool SetWriteTime(std::u16string_view path, std::uint32_t minutes)
    {
        // Widened before multiplying, since 32 bits would overflow from 71'583 minutes on. The
        // contract's 60 and 61 become 3'600'000 and 3'660'000, which keeps their order.
        files_.SetWriteTime(path, std::uint64_t{minutes} * 60'000);
        return true;
    }
    bool MakeUnreadable(std::u16string_view path)
    {
        // Only opening gets the fault, because the contract still wants the attributes of an
        // unreadable file to be given.
        files_.FaultsFor(path).open = fakes::FakeFileSystem::kAccessDenied;
        return true;
    }
    // Returning false makes LinksAreFollowed skip itself.
    bool AddLink(std::u16string_view, std::u16string_view) { return false; }
    // Without a value, OnlyRegularFilesOpen tries just the folder.
    std::optional<std::u16string> NonRegularFile() { return std::nullopt; }

private:
    // CurrentFolder is called here while the object is still being built. That works because it
    // depends on the template argument alone and reads no member.
    fakes::FakeFileSystem files_{kSyntax, CurrentFolder()};
};

using FakeFileSystems = ::testing::Types<FakeFiles<PathSyntax::Windows>, FakeFiles<PathSyntax::Posix>>;
// Runs the whole suite once for each syntax, with TraitsName putting kName into the test names.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, FileSystemContract, FakeFileSystems, TraitsName);

// The values live in the store object itself, so reopening is looking again.
class FakeSettings {
public:
    static constexpr const char* kName = "InMemory";

    SettingsStore& Store() { return store_; }
    SettingsStore& Reopened() { return store_; }
    bool MakeUnwritable()
    {
        // Nothing here clears the flag again, so it holds for the rest of this object's life.
        store_.failOpenForWriting = true;
        return true;
    }

private:
    fakes::FakeSettingsStore store_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SettingsStoreContract, FakeSettings, TraitsName);

class FakeInstance {
public:
    static constexpr const char* kName = "Scripted";

    SingleInstance& Instance() { return instance_; }
    std::u16string LockName() const { return u"Local\\Quillory.Reader.00112233aabbccdd"; }
    std::u16string WindowClass() const { return u"Quillory.Contract.Window"; }
    PathSyntax Syntax() const { return PathSyntax::Windows; }

private:
    fakes::CallLog log_;
    fakes::FakeClock clock_;
    // Members are built in the order they are declared, so the log and the clock have to stand
    // above the instance that takes them.
    fakes::FakeSingleInstance instance_{log_, clock_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SingleInstanceContract, FakeInstance, TraitsName);

class FakeBoard {
public:
    static constexpr const char* kName = "InMemory";

    Clipboard& Board() { return board_; }
    Window* Owner() { return &owner_; }
    // Read straight from the fake without opening a session, so looking at the contents cannot
    // disturb the session under test.
    std::optional<std::u16string> Contents() { return board_.text; }
    // The hold is a number of attempts. The contract opens twice while it is held and expects both
    // to fail, so the number must outlast any test; letting go sets it to 0.
    void HoldElsewhere(bool held) { board_.busyAttempts = held ? std::numeric_limits<int>::max() : 0; }

private:
    fakes::FakeClipboard board_;
    fakes::FakeWindow owner_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ClipboardContract, FakeBoard, TraitsName);

class FakeOpener {
public:
    static constexpr const char* kName = "Recording";

    LinkOpener& Opener() { return opener_; }
    std::vector<std::u16string> Received() { return opener_.opened; }
    void RemoveHandler() { opener_.fail = true; }
    // There is no loop to turn, so the condition is asked once and has to hold already when the
    // opener's call returns.
    bool RunUntil(const std::function<bool()>& condition) { return condition(); }

private:
    fakes::FakeLinkOpener opener_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, LinkOpenerContract, FakeOpener, TraitsName);

// The user's answer is the fake's: given at once while nothing holds the picker open, like a
// modal picker, and on LetGo otherwise.
class FakePicker {
public:
    static constexpr const char* kName = "Scripted";

    FilePicker& Picker() { return *picker_; }
    PathSyntax Syntax() const { return PathSyntax::Windows; }
    void WillChoose(std::vector<std::u16string> paths) { Answer({FilePickerOutcome::Chosen, std::move(paths)}); }
    void WillCancel() { Answer({FilePickerOutcome::Closed, {}}); }
    void RemovePicker() { Answer({FilePickerOutcome::Unavailable, {}}); }
    // Call it after WillChoose: the answer is taken away from the picker, so that Show stays open,
    // but next_ keeps it for LetGo.
    bool WillHold()
    {
        held_ = true;
        picker_->answer.reset();
        return true;
    }
    void LetGo()
    {
        // Cleared so that a later WillCancel, as in the contract's Settle, reaches the picker
        // directly again.
        held_ = false;
        picker_->Complete(next_);
    }
    bool IsShowing() { return picker_->IsOpen(); }
    // The old picker goes with whatever it had open. The new one has not been given next_, and
    // held_ stays as it was until LetGo.
    void DestroyPicker() { picker_ = std::make_unique<fakes::FakeFilePicker>(); }
    bool RunUntil(const std::function<bool()>& condition) { return condition(); }

private:
    void Answer(FilePickerResult result)
    {
        next_ = std::move(result);
        // While held, the answer is only remembered; handing it over now would let the next Show
        // complete at once. It is copied because LetGo may still need next_.
        if (!held_) picker_->answer = next_;
    }

    std::unique_ptr<fakes::FakeFilePicker> picker_ = std::make_unique<fakes::FakeFilePicker>();
    FilePickerResult next_;
    bool held_ = false;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, FilePickerContract, FakePicker, TraitsName);

// The fake's loop runs in virtual time and only when turned: here it turns until the condition
// holds, Quit is called or nothing is left to deliver.
class FakeWindows {
public:
    static constexpr const char* kName = "VirtualTime";

    FakeWindows()
    {
        // The hook captures this, so the object must stay at its address. The quit code is looked
        // at before each turn: once it is set, no further event is delivered.
        windows_.whileRunning = [this](fakes::FakeWindow& window) {
            for (int turn = 0; turn < kMostTurns && !windows_.quitCode && window.RunOneTurn(); ++turn) {
            }
        };
    }

    WindowSystem& Windows() { return windows_; }
    // The time limit is ignored, as virtual time passes without waiting; the number of turns is
    // the bound instead.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds)
    {
        for (int turn = 0; turn < kMostTurns && !condition(); ++turn) {
            if (!windows_.window.RunOneTurn()) break;
        }
        // Asked again because the loop may also have ended for want of events or turns.
        return condition();
    }
    void CloseWindow()
    {
        WindowEvent destroyed;
        destroyed.kind = WindowEventKind::Destroyed;
        windows_.window.Raise(destroyed);
    }

private:
    // Ends a test whose window never runs out of things to deliver, instead of letting it hang.
    static constexpr int kMostTurns = 100'000;

    fakes::CallLog log_;
    fakes::FakeWindowSystem windows_{log_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WindowSystemContract, FakeWindows, TraitsName);

class FakeTime {
public:
    static constexpr const char* kName = "Manual";
    // Sleep itself has to advance this clock, as nothing else here does: the contract's five
    // sleeps of 20 must add at least 100 - 16 = 84 ticks.
    Clock& TheClock() { return clock_; }

private:
    fakes::FakeClock clock_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ClockContract, FakeTime, TraitsName);

class FakeVariables {
public:
    static constexpr const char* kName = "InMemory";
    Environment& Variables() { return environment_; }
    // A fixed name will do and needs no removal afterwards, because the environment is a member
    // and goes with the test's fixture.
    std::u16string UnusedName() const { return u"QUILLORY_CONTRACT_VARIABLE"; }

private:
    fakes::FakeEnvironment environment_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, EnvironmentContract, FakeVariables, TraitsName);

// Set up as the unit tests that use these answers set it up.
class FakeUser {
public:
    static constexpr const char* kName = "Scripted";

    FakeUser()
    {
        // Taken from the same function the contract can ask for the expected folder, so the two
        // cannot drift apart.
        user_.executableFolder = RunningExecutableFolder();
        user_.localAppData = u"C:\\Users\\Ann\\AppData\\Local";
    }
    UserSystem& User() { return user_; }
    PathSyntax Syntax() const { return PathSyntax::Windows; }
    std::u16string RunningExecutableFolder() const { return u"C:\\Apps\\Reader"; }

private:
    fakes::FakeUserSystem user_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, UserSystemContract, FakeUser, TraitsName);

}  // namespace
}  // namespace quillory::contract

// The contracts run against the POSIX adapter on the real system: files and settings in a
// temporary folder of each test, single instance in a private runtime folder, and the desktop's
// programs (xdg-open, zenity) played by stand-ins first on PATH.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeferredSettingsStore.h"
#include "platform/posix/JsonSettingsStore.h"
#include "platform/posix/LoopTimers.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixFilePicker.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixLinkOpener.h"
#include "platform/posix/PosixSingleInstance.h"
#include "platform/posix/PosixUserSystem.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/adapter/DesktopStubs.h"
#include "tests/adapter/LoopRunning.h"
#include "tests/adapter/ScopedVariable.h"
#include "tests/contract/ClockContract.h"
#include "tests/contract/ContractNames.h"
#include "tests/contract/EnvironmentContract.h"
#include "tests/contract/FilePickerContract.h"
#include "tests/contract/FileSystemContract.h"
#include "tests/contract/LinkOpenerContract.h"
#include "tests/contract/SettingsStoreContract.h"
#include "tests/contract/SingleInstanceContract.h"
#include "tests/contract/SingleInstanceSessionContract.h"
#include "tests/contract/UserSystemContract.h"

namespace quillory::contract {
namespace {

namespace fs = std::filesystem;
using posix::PathBytesFromWide;
using posix::WideFromPathBytes;

// Root passes permission checks, so taking a mode away proves nothing for it. The methods that
// take away access ask this first and return false without touching the mode, which lets a test
// skip.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Each object works in a temporary folder of its own. The helpers call the system directly instead
// of going through files_, so a fault in the tested adapter cannot hide in the setup. They report
// failure by returning false or nullopt.
class PosixFiles {
public:
    static constexpr const char* kName = "Posix";

    FileSystem& Files() { return files_; }
    std::u16string Root() const { return WideFromPathBytes(folder_.Path().string()); }
    std::u16string CurrentFolder() const { return WideFromPathBytes(fs::current_path().string()); }
    bool WriteFile(std::u16string_view path, std::string_view contents)
    {
        std::ofstream file(PathBytesFromWide(path), std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        // The stream buffers, so a failed write may show only when the buffer is flushed. Closing
        // comes before the check so that fail() covers that flush too.
        file.close();
        return !file.fail();
    }
    // Makes one level only: a missing parent or an existing entry gives false.
    bool AddFolder(std::u16string_view path) { return ::mkdir(PathBytesFromWide(path).c_str(), 0700) == 0; }
    // Takes away a link itself, never its target, and does not remove folders.
    bool Remove(std::u16string_view path) { return ::unlink(PathBytesFromWide(path).c_str()) == 0; }
    bool SetWriteTime(std::u16string_view path, std::uint32_t minutes)
    {
        // Minutes count from a fixed moment, so times are the same on every run and lie whole
        // minutes apart: 2 gives 1,600,000,000 + 120 = 1,600,000,120 seconds.
        const time_t seconds = kSomeMoment + static_cast<time_t>(minutes) * 60;
        // The first entry is the access time and the second the modification time; both get the
        // same value.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return ::utimensat(AT_FDCWD, PathBytesFromWide(path).c_str(), times, 0) == 0;
    }
    bool MakeUnreadable(std::u16string_view path)
    {
        return !RunningAsRoot() && ::chmod(PathBytesFromWide(path).c_str(), 0) == 0;
    }
    bool AddLink(std::u16string_view link, std::u16string_view target)
    {
        // symlink takes the target first and the link second, the reverse of this method's
        // parameters. The target need not exist, so a dangling link can be made as well.
        return ::symlink(PathBytesFromWide(target).c_str(), PathBytesFromWide(link).c_str()) == 0;
    }
    // A pipe without a writer: a plain open for reading would wait for one for ever.
    std::optional<std::u16string> NonRegularFile()
    {
        const fs::path pipe = folder_.Path() / "pipe.md";
        // mkfifo fails when the name is taken, so a second call in the same test gives nullopt.
        if (::mkfifo(pipe.c_str(), 0600) != 0) return std::nullopt;
        return WideFromPathBytes(pipe.string());
    }

private:
    static constexpr time_t kSomeMoment = 1'600'000'000;

    posix::TemporaryFolder folder_{"quillory-contract-files"};
    posix::PosixFileSystem files_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FileSystemContract, PosixFiles, TraitsName);

class JsonSettings {
public:
    static constexpr const char* kName = "JsonFile";

    // Gives the folder its write permission back before the members are destroyed, since entries
    // cannot be removed from a folder of mode 0500.
    ~JsonSettings() { ::chmod(folder_.Path().c_str(), 0700); }

    SettingsStore& Store() { return store_; }
    // emplace destroys the store of the previous call and builds a new one over the same file.
    // store_ stays alive beside it, so a test can compare both.
    SettingsStore& Reopened() { return reopened_.emplace(file_); }
    // The file stays readable; a new one cannot be put in its place.
    bool MakeUnwritable() { return !RunningAsRoot() && ::chmod(folder_.Path().c_str(), 0500) == 0; }

private:
    posix::TemporaryFolder folder_{"quillory-contract-settings"};
    // Members are built in the order of declaration: the folder must exist before its path is
    // taken, and the path before store_ uses it.
    const std::u16string file_ = WideFromPathBytes((folder_.Path() / "settings.json").string());
    posix::JsonSettingsStore store_{file_};
    std::optional<posix::JsonSettingsStore> reopened_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, SettingsStoreContract, JsonSettings, TraitsName);

// The program's store: the file behind saves that wait on the loop. The next run of the program
// comes after this one has ended, which saves what waits.
class DeferredJsonSettings {
public:
    static constexpr const char* kName = "DeferredJsonFile";

    // This body runs before store_ and folder_ are destroyed, so both find a writable folder
    // again.
    ~DeferredJsonSettings() { ::chmod(folder_.Path().c_str(), 0700); }

    SettingsStore& Store() { return store_; }
    SettingsStore& Reopened()
    {
        // Nothing in this class turns loop_, so without the flush the new store would read a file
        // that lacks the waiting save. After MakeUnwritable this is also where the waiting save
        // meets the folder it cannot write to.
        store_.Flush();
        return reopened_.emplace(file_);
    }
    // The saves made so far land first: it is the file that becomes unwritable.
    bool MakeUnwritable()
    {
        store_.Flush();
        return !RunningAsRoot() && ::chmod(folder_.Path().c_str(), 0500) == 0;
    }

private:
    posix::TemporaryFolder folder_{"quillory-contract-settings"};
    const std::u16string file_ = WideFromPathBytes((folder_.Path() / "settings.json").string());
    posix::EventLoop loop_;
    posix::JsonSettingsStore fileStore_{file_};
    posix::LoopTimers timers_{loop_};
    // Built from timers_ and fileStore_, so it is declared after them and destroyed before them.
    DeferredSettingsStore store_{timers_, fileStore_, std::chrono::milliseconds(200)};
    std::optional<posix::JsonSettingsStore> reopened_;
};

// The same contract runs a second time, now through the deferring layer. The prefix has to differ
// from the plain store's, as a suite's instantiations need distinct names.
INSTANTIATE_TYPED_TEST_SUITE_P(PosixDeferred, SettingsStoreContract, DeferredJsonSettings, TraitsName);

// Every test gets a private runtime folder of its own, so no test meets another's primary. The
// other processes of the session are other objects in this process, whose lock files are opened
// apart and so lock apart, and a child that ends while it owns the lock.
class PosixInstances {
public:
    static constexpr const char* kName = "Posix";
    using Receiver = std::function<std::intptr_t(const CopyData&)>;

    SingleInstance& Instance() { return instance_; }
    std::u16string LockName() const { return u"Local\\Quillory.Reader.00112233aabbccdd"; }
    std::u16string WindowClass() const { return u"Quillory.Contract.Window"; }
    PathSyntax Syntax() const { return PathSyntax::Posix; }

    std::unique_ptr<SingleInstance> MakeInstance(Receiver receiver)
    {
        // Shares loop_ with instance_, so one RunUntil serves both.
        return std::make_unique<posix::PosixSingleInstance>(loop_, std::move(receiver));
    }
    // A launch's own loop is never turned: it only finds and sends.
    std::unique_ptr<SingleInstance> MakeLaunch()
    {
        // Each loop is held by pointer, so its address stays the same when the vector grows. The
        // loops last as long as this object, which must outlive the launches it hands out.
        launchLoops_.push_back(std::make_unique<posix::EventLoop>());
        return std::make_unique<posix::PosixSingleInstance>(*launchLoops_.back(), Ignore);
    }
    // The first call creates the lock and later calls try that same one again, whatever name they
    // pass; only ReleaseElsewhere makes room for another. If the lock could not be created, every
    // call until then returns Failed.
    LockState AcquireElsewhere(std::u16string_view name)
    {
        if (other_ == nullptr) {
            other_ = std::make_unique<posix::PosixSingleInstance>(loop_, Ignore);
            otherLock_ = other_->CreateLock(name);
        }
        return otherLock_ != nullptr ? otherLock_->TryAcquire() : LockState::Failed;
    }
    void ReleaseElsewhere()
    {
        // The lock goes before the instance that made it. With nothing acquired, all three steps
        // do nothing.
        if (otherLock_ != nullptr) otherLock_->Release();
        otherLock_.reset();
        other_.reset();
    }
    bool AbandonElsewhere(std::u16string_view name)
    {
        // The child builds its own loop and instance after the fork, so it takes the lock for
        // itself and not through objects copied from the parent.
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            posix::EventLoop loop;
            posix::PosixSingleInstance instance(loop, Ignore);
            const auto lock = instance.CreateLock(name);
            // _exit runs no destructors and no exit handlers. A normal exit path could release the
            // lock or clean up the test state the child has copied from its parent.
            const bool owned = lock != nullptr && lock->TryAcquire() == LockState::Acquired;
            ::_exit(owned ? 0 : 1);  // without releasing
        }
        int status = 0;
        // Waiting until the child has ended means the lock is already abandoned when this returns.
        // Only exit status 0 counts: a child that did not get the lock exits with 1, and one
        // killed by a signal has no exit status.
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool RunUntil(const std::function<bool()>& condition) { return posix::RunUntil(loop_, condition); }

private:
    static std::intptr_t Ignore(const CopyData&) { return 0; }

    posix::TemporaryFolder temporary_{"quillory-contract-instance"};
    // Comes after the folder it names and before instance_, so the variable already points to the
    // private folder when the first instance is built.
    posix::ScopedVariable runtime_{"XDG_RUNTIME_DIR", temporary_.Path().c_str()};
    posix::EventLoop loop_;
    std::vector<std::unique_ptr<posix::EventLoop>> launchLoops_;
    posix::PosixSingleInstance instance_{loop_, Ignore};
    std::unique_ptr<posix::PosixSingleInstance> other_;
    std::unique_ptr<InstanceLock> otherLock_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, SingleInstanceContract, PosixInstances, TraitsName);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, SingleInstanceSessionContract, PosixInstances, TraitsName);

// The desktop's programs are stand-ins in a folder that is all of PATH.
class StubbedDesktop {
protected:
    StubbedDesktop() = default;

    posix::TemporaryFolder stubs_{"quillory-contract-desktop"};
    const fs::path folder_ = stubs_.Path();
    posix::ScopedVariable path_{"PATH", folder_.c_str()};
    posix::EventLoop loop_;
};

// The base is built first, so PATH is replaced and loop_ exists before opener_ is built.
class XdgOpener : StubbedDesktop {
public:
    static constexpr const char* kName = "XdgOpen";

    XdgOpener() { posix::InstallStub(folder_, "xdg-open", posix::kOpenerStub); }

    LinkOpener& Opener() { return opener_; }
    std::vector<std::u16string> Received()
    {
        std::vector<std::u16string> targets;
        for (const auto& arguments : posix::OpenerStarts(folder_)) {
            // The arguments of all starts go into one list, so a target that was split shows up as
            // extra entries: "a b" passed whole gives one entry, passed in two pieces it gives
            // two, and the comparison fails.
            for (const std::string& argument : arguments) targets.push_back(WideFromPathBytes(argument));
        }
        return targets;
    }
    void RemoveHandler() { fs::remove(folder_ / "xdg-open"); }
    bool RunUntil(const std::function<bool()>& condition) { return posix::RunUntil(loop_, condition); }

private:
    posix::PosixLinkOpener opener_{loop_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, LinkOpenerContract, XdgOpener, TraitsName);

class ZenityPicker : StubbedDesktop {
public:
    static constexpr const char* kName = "Zenity";

    ZenityPicker() { posix::InstallStub(folder_, "zenity", posix::kPickerStub); }

    FilePicker& Picker() { return *picker_; }
    PathSyntax Syntax() const { return PathSyntax::Posix; }
    void WillChoose(const std::vector<std::u16string>& paths)
    {
        // Without this, three earlier answers followed by two new ones would leave the old
        // answer.3 in place, and an earlier cancel would leave its status.
        Forget();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Files are numbered from 1, so two paths become answer.1 and answer.2. An empty list
            // writes none.
            posix::WriteStubFile(folder_ / ("answer." + std::to_string(i + 1)), PathBytesFromWide(paths[i]));
        }
    }
    void WillCancel()
    {
        Forget();
        posix::WriteStubFile(folder_ / "status", "1");
    }
    void RemovePicker() { fs::remove(folder_ / "zenity"); }
    bool WillHold()
    {
        // Forget leaves this file alone, so a hold may be set before or after the choice and lasts
        // until LetGo.
        posix::WriteStubFile(folder_ / "hold", "");
        return true;
    }
    void LetGo() { fs::remove(folder_ / "hold"); }
    // The file stays until the next WillChoose or WillCancel, so this remains true after a picker
    // has closed.
    bool IsShowing() { return fs::exists(folder_ / "zenity.args"); }
    // The new picker is built before the old one is destroyed, so picker_ is never null.
    // References from earlier Picker() calls are no longer valid.
    void DestroyPicker() { picker_ = std::make_unique<posix::PosixFilePicker>(loop_); }
    bool RunUntil(const std::function<bool()>& condition) { return posix::RunUntil(loop_, condition); }

private:
    // What the last picker was told and said.
    void Forget()
    {
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("answer.", 0) == 0 || name == "status" || name == "zenity.args") fs::remove(entry.path());
        }
    }

    std::unique_ptr<posix::PosixFilePicker> picker_ = std::make_unique<posix::PosixFilePicker>(loop_);
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FilePickerContract, ZenityPicker, TraitsName);

class MonotonicClock {
public:
    static constexpr const char* kName = "Posix";
    Clock& TheClock() { return clock_; }

private:
    posix::PosixClock clock_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, ClockContract, MonotonicClock, TraitsName);

class ProcessEnvironment {
public:
    static constexpr const char* kName = "Posix";
    Environment& Variables() { return environment_; }
    std::u16string UnusedName() const { return u"QUILLORY_CONTRACT_VARIABLE"; }

private:
    // Must name the same variable as UnusedName.
    posix::ScopedVariable restore_{"QUILLORY_CONTRACT_VARIABLE", nullptr};
    posix::PosixEnvironment environment_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, EnvironmentContract, ProcessEnvironment, TraitsName);

class DesktopUser {
public:
    static constexpr const char* kName = "Posix";
    UserSystem& User() { return user_; }
    PathSyntax Syntax() const { return PathSyntax::Posix; }
    std::u16string RunningExecutableFolder() const
    {
        // The link leads to the running binary whatever the current folder or the command line
        // says: /build/tests/contract gives /build/tests. Where there is no /proc, read_symlink
        // throws and the test fails.
        return WideFromPathBytes(fs::read_symlink("/proc/self/exe").parent_path().string());
    }

private:
    posix::PosixUserSystem user_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, UserSystemContract, DesktopUser, TraitsName);

}  // namespace
}  // namespace quillory::contract

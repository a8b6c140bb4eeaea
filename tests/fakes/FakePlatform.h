#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Platform.h"
#include "state/QuilloryApp.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeFilePicker.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeIsolatedRunner.h"
#include "tests/fakes/FakeLinkOpener.h"
#include "tests/fakes/FakeProcessSetup.h"
#include "tests/fakes/FakeSingleInstance.h"
#include "tests/fakes/FakeWebView.h"
#include "tests/fakes/FakeWindow.h"
#include "tests/fakes/FakeWindowSystem.h"

namespace quillory::testing {

// A clock that moves only when a test says so.
class FakeClock final : public Clock {
public:
    std::uint64_t now = 1'000'000;
    std::vector<std::uint32_t> sleeps;

    std::uint64_t TickCount() const override { return now; }
    void Sleep(std::uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
};

class FakeEnvironment final : public Environment {
public:
    std::map<std::u16string, std::u16string> variables;
    std::vector<std::string> calls;  // "set NAME=VALUE", "remove NAME", in order

    std::optional<std::u16string> Get(std::u16string_view name) const override;
    bool Set(std::u16string_view name, std::u16string_view value) override;
    bool Remove(std::u16string_view name) override;
};

class FakeUserSystem final : public UserSystem {
public:
    std::string localeName = "en-US";
    bool prefersDark = false;
    std::optional<std::u16string> localAppData;
    std::optional<std::u16string> executableFolder;

    std::string LocaleName() const override { return localeName; }
    bool PrefersDarkColours() const override { return prefersDark; }
    std::optional<std::u16string> LocalAppDataFolder() const override { return localAppData; }
    std::optional<std::u16string> ExecutableFolder() const override { return executableFolder; }
};

// Typed values in memory, with names matched ignoring ASCII case, like a registry key.
class FakeSettingsStore final : public SettingsStore {
public:
    using Value = std::variant<std::u16string, std::uint32_t>;
    std::map<std::u16string, Value> values;  // stored under the name as first written
    bool failOpenForWriting = false;
    int saves = 0;    // writers opened and closed
    int flushes = 0;  // asked to write what it held back

    bool ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const override;
    bool ReadNumber(std::u16string_view name, std::uint32_t& value) const override;
    std::unique_ptr<SettingsWriter> OpenForWriting() override;
    void Flush() override { ++flushes; }

    const Value* Find(std::u16string_view name) const;
    void Put(std::u16string_view name, Value value);
};

// The fakes bundled as the platform of one application.
struct FakePlatform {
    explicit FakePlatform(PathSyntax syntax = PathSyntax::Windows) : files(syntax) {}
    // Every service fake but the file system, which is a real one (adapter tests).
    explicit FakePlatform(FileSystem& realFiles) : files(realFiles.Syntax()), fileSystem(&realFiles) {}

    FakeFileSystem files;
    FileSystem* fileSystem = &files;
    FakeSettingsStore settings;
    FakeClock clock;
    FakeEnvironment environment;
    FakeUserSystem user;
    FakeWebViewRuntime webViewRuntime;
    FakeClipboard clipboard;
    FakeLinkOpener links;
    FakeFilePicker filePicker;
    CallLog startLog;  // the window system, the created window, the lock and the process steps, in order
    FakeWindowSystem windowSystem{startLog};
    FakeSingleInstance singleInstance{startLog, clock};
    FakeProcessSetup process{startLog};
    // Windows' by default, as the fake file system is; a test may put another system's in its place.
    SystemWording wording = WindowsWording();
    // Renders run through it, in place unless a test holds them.
    FakeIsolatedRunner isolatedRunner;
    Platform platform{*fileSystem, settings,   clock,        environment,    user,    webViewRuntime, clipboard,
                      links,       filePicker, windowSystem, singleInstance, process, wording,        &isolatedRunner};
};

// An application on fake services with a window and a ready page, as most tests want it.
struct AppHarness {
    explicit AppHarness(PathSyntax syntax = PathSyntax::Windows);

    // The messages posted since the last call, and forgets them.
    std::vector<std::string> TakePosted();

    FakePlatform fakes;
    FakeWindow window;
    std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
    QuilloryApp app;
};

}  // namespace quillory::testing

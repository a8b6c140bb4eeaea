#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/QuilloryApp.h"
#include "platform/Platform.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeFilePicker.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeLinkOpener.h"
#include "tests/fakes/FakeWebView.h"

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
    int saves = 0;  // writers opened and closed

    bool ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const override;
    bool ReadNumber(std::u16string_view name, std::uint32_t& value) const override;
    std::unique_ptr<SettingsWriter> OpenForWriting() override;

    const Value* Find(std::u16string_view name) const;
    void Put(std::u16string_view name, Value value);
};

// Records every call the application makes on its window.
class FakeWindow final : public Window {
public:
    std::u16string title;
    std::vector<std::string> calls;  // in order: "title ...", "start-timer 1 500", "post open-pending-paths", ...
    bool minimized = false;
    ClientSize size{1120, 820};
    std::uint32_t dpi = 96;

    void SetTitle(std::u16string_view text) override;
    void StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t id) override;
    void Post(AppMessage message) override;
    void RestoreAndBringToFront() override;
    bool IsMinimized() const override { return minimized; }
    ClientSize GetClientSize() const override { return size; }
    std::uint32_t Dpi() const override { return dpi; }
    void SetDarkTitleBar(bool dark) override;
    void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
};

// The fakes bundled as the platform of one application.
struct FakePlatform {
    explicit FakePlatform(PathSyntax syntax = PathSyntax::Windows) : files(syntax) {}

    FakeFileSystem files;
    FakeSettingsStore settings;
    FakeClock clock;
    FakeEnvironment environment;
    FakeUserSystem user;
    FakeWebViewRuntime webViewRuntime;
    FakeClipboard clipboard;
    FakeLinkOpener links;
    FakeFilePicker filePicker;
    Platform platform{files, settings, clock, environment, user, webViewRuntime, clipboard, links, filePicker};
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

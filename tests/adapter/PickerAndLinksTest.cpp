/*
 * Runs the link opener and the file picker against stub programs in place of the desktop's own.
 * The fixture makes a temporary folder the whole of PATH, a test puts stubs and their answers
 * there, and the arguments a stub was started with are read back from a file beside it. A picker's
 * result arrives through a callback, so most tests call Show, turn the loop with RunUntil until
 * the callback has filled an optional, and then compare both the result and the recorded
 * arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/PosixFilePicker.h"
#include "platform/posix/PosixLinkOpener.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/adapter/DesktopStubs.h"
#include "tests/adapter/LoopRunning.h"
#include "tests/adapter/ScopedVariable.h"
#include "tests/fakes/FakeWindow.h"

namespace quillory::posix {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class StubPrograms : public ::testing::Test {
protected:
    // PATH is replaced, not extended, so a zenity or kdialog installed on the machine cannot be
    // found in place of a stub.
    void SetUp() override { path.emplace("PATH", folder.c_str()); }

    void Install(const std::string& name, const char* script) { InstallStub(folder, name, script); }
    void Write(const std::string& name, const std::string& contents) { WriteStubFile(folder / name, contents); }
    // The arguments a stub was started with, after its own name.
    std::vector<std::string> ArgumentsOf(const std::string& name)
    {
        // Read anew at each call, so a test can poll it while a stub still runs and take a
        // non-empty list as the sign that it has started.
        return RecordedArguments(folder / (name + ".args"));
    }

    // Has no owner and no initial folder; tests that need one set it on their copy. Patterns
    // within a filter are parted by semicolons, which neither program is given in that form.
    FilePickerRequest Request()
    {
        return {nullptr,
                u"Open Markdown files",
                {{u"Markdown files", u"*.md;*.markdown;*.mdown;*.mkd"}, {u"All files", u"*.*"}},
                u"md",
                {}};
    }

    // The order of these members matters: folder is taken from stubs, and path, which points PATH
    // at the folder, is destroyed before either of them.
    TemporaryFolder stubs{"quillory-stubs"};
    const fs::path folder = stubs.Path();
    std::optional<ScopedVariable> path;
    EventLoop loop;
};

// No handler is started for a target that the opener would take for one of its options.
TEST_F(StubPrograms, ALinkThatLooksLikeAnOptionIsRefused)
{
    Install("xdg-open", kOpenerStub);
    PosixLinkOpener opener(loop);
    EXPECT_FALSE(opener.OpenWithSystem(nullptr, u"--help"));
    EXPECT_FALSE(opener.OpenWithSystem(nullptr, u"-"));
    // An empty target is refused too, though it does not look like an option.
    EXPECT_FALSE(opener.OpenWithSystem(nullptr, u""));
    EXPECT_TRUE(OpenerStarts(folder).empty());
}

TEST_F(StubPrograms, ChosenPathsSurviveBarsAndLineFeedsInTheirNames)
{
    Install("zenity", kPickerStub);
    // Each name would break a simpler way of splitting: a bar, a line feed inside, a line feed at
    // the very end that trimming would lose, and a hidden folder, whose "/.h" begins like the
    // separator "/./" but must not be cut.
    const std::vector<std::string> chosen = {"/docs/a|b.md", "/docs/new\nline.md", "/docs/ends in line feed\n",
                                             "/docs/.hidden/c.md"};
    for (std::size_t i = 0; i < chosen.size(); ++i) Write("answer." + std::to_string(i + 1), chosen[i]);

    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> result;
    picker.Show(Request(), [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, FilePickerOutcome::Chosen);
    EXPECT_EQ(result->paths, (std::vector<std::u16string>{u"/docs/a|b.md", u"/docs/new\nline.md",
                                                          u"/docs/ends in line feed\n", u"/docs/.hidden/c.md"}));
    const std::vector<std::string> arguments = ArgumentsOf("zenity");
    // Semicolons become spaces, and "*.*" becomes "*", because as a glob "*.*" would miss names
    // without a dot.
    EXPECT_EQ(arguments,
              (std::vector<std::string>{
                  "--file-selection", "--multiple", "--separator=/./", "--title=Open Markdown files",
                  "--file-filter=Markdown files | *.md *.markdown *.mdown *.mkd", "--file-filter=All files | *"}));
}

TEST_F(StubPrograms, ThePickerOpensInTheFolderAskedFor)
{
    Install("zenity", kPickerStub);
    FilePickerRequest request = Request();
    request.initialFolder = u"/docs/my notes/";
    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> result;
    picker.Show(request, [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(ArgumentsOf("zenity").empty());
    EXPECT_EQ(ArgumentsOf("zenity").back(), "--filename=/docs/my notes/");
}

TEST_F(StubPrograms, WithoutZenityKdialogIsAskedForOnePathALine)
{
    Install("kdialog", kPickerStub);
    Write("answer.1", "/docs/a|b.md");
    Write("answer.2", "/docs/c.md");
    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> result;
    picker.Show(Request(), [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
    EXPECT_EQ(result->paths, (std::vector<std::u16string>{u"/docs/a|b.md", u"/docs/c.md"}));
    // Here each filter has its patterns before the bar and its label after, the reverse of zenity,
    // and a line feed parts the filters. With no folder asked for, the start folder is ".".
    EXPECT_EQ(
        ArgumentsOf("kdialog"),
        (std::vector<std::string>{"--getopenfilename", ".", "*.md *.markdown *.mdown *.mkd|Markdown files\n*|All files",
                                  "--multiple", "--separate-output", "--title", "Open Markdown files"}));
}

// A picker shown for a window whose id is known is told so and handed to the platform with its
// process; one without an owner stands alone.
TEST_F(StubPrograms, ThePickerIsAttachedToItsOwnerWindow)
{
    testing::FakeWindow window;
    const Window* asked = nullptr;
    std::vector<std::pair<pid_t, unsigned long>> attached;
    // The two functions stand in for the window system: the first turns an owner into a window id,
    // the second receives the started process and that id.
    PosixFilePicker picker(loop, {[&](const Window* owner) {
                                      asked = owner;
                                      return std::optional<unsigned long>(0x2a00007);
                                  },
                                  [&](pid_t program, unsigned long owner) { attached.emplace_back(program, owner); }});
    for (const std::string program : {"zenity", "kdialog"}) {
        // Clears the previous program's stub and records, so that kdialog is not tried while
        // zenity is still there. The folder is made again under the same path, which keeps PATH
        // valid.
        fs::remove_all(folder);
        fs::create_directory(folder);
        Install(program, kPickerStub);
        for (Window* owner : {static_cast<Window*>(&window), static_cast<Window*>(nullptr)}) {
            FilePickerRequest request = Request();
            request.owner = owner;
            std::optional<FilePickerResult> result;
            picker.Show(request, [&](FilePickerResult r) { result = std::move(r); });
            ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
            const std::vector<std::string> arguments = ArgumentsOf(program);
            // The id is passed in decimal: 0x2a00007 is 44040192 + 7 = 44040199. One program takes
            // it joined to the option, the other as a separate argument, which must follow
            // directly for the search below to match.
            const std::vector<std::string> attach = program == "zenity"
                                                        ? std::vector<std::string>{"--attach=44040199"}
                                                        : std::vector<std::string>{"--attach", "44040199"};
            const bool told =
                std::search(arguments.begin(), arguments.end(), attach.begin(), attach.end()) != arguments.end();
            EXPECT_EQ(told, owner != nullptr) << program;
        }
        // The show without an owner came last, so a lookup made for it would have left null here;
        // likewise only one of the two shows may have attached.
        EXPECT_EQ(asked, &window);
        ASSERT_EQ(attached.size(), 1u);
        EXPECT_GT(attached[0].first, 0);
        EXPECT_EQ(attached[0].second, 0x2a00007u);
        attached.clear();
    }
}

// The loop keeps turning while the picker is open: timers and tasks run, a second picker is
// refused at once, and the first completes when the user is done.
TEST_F(StubPrograms, TheLoopKeepsWorkingWhileThePickerIsOpen)
{
    Install("zenity", kPickerStub);
    // The stub gives no answer while this file exists; removing it further down lets the picker
    // finish.
    Write("hold", "");
    Write("answer.1", "/docs/a.md");
    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> first;
    std::optional<FilePickerResult> second;
    picker.Show(Request(), [&](FilePickerResult r) { first = std::move(r); });

    int ticks = 0;
    const EventLoop::Id ticking = loop.AddTimer(milliseconds(5), true, [&] { ++ticks; });
    bool posted = false;
    loop.Post([&] { posted = true; });
    EXPECT_TRUE(RunUntil(loop, [&] { return ticks >= 10 && posted && !ArgumentsOf("zenity").empty(); }));
    EXPECT_FALSE(first.has_value());
    picker.Show(Request(), [&](FilePickerResult r) { second = std::move(r); });
    // The loop does not turn between Show and this check, so the refusal has to call back from
    // within Show.
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, FilePickerOutcome::Closed);

    fs::remove(folder / "hold");
    ASSERT_TRUE(RunUntil(loop, [&] { return first.has_value(); }));
    // The timer's function refers to the local ticks, while the loop belongs to the fixture and
    // outlives it.
    loop.CancelTimer(ticking);
    EXPECT_EQ(first->paths, std::vector<std::u16string>{u"/docs/a.md"});
}

}  // namespace
}  // namespace quillory::posix

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/PosixFilePicker.h"
#include "platform/posix/PosixLinkOpener.h"
#include "tests/adapter/LoopRunning.h"
#include "tests/adapter/ScopedVariable.h"
#include "tests/adapter/TemporaryFolder.h"

namespace quillory::posix {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Stand-ins for the desktop's programs, found first on PATH. They record their arguments (NUL
// separated, as they may hold line feeds), wait while a "hold" file exists, print the files
// answer.1, answer.2, ... joined with the separator they were given, and exit with the number in
// "status". They use no program from PATH themselves.
constexpr const char* kPickerScript = R"sh(#!/bin/sh
dir="${0%/*}"
printf '%s\0' "$@" > "$dir/${0##*/}.args"
while [ -e "$dir/hold" ]; do /bin/sleep 0.02; done
sep='
'
for a in "$@"; do case "$a" in --separator=*) sep="${a#--separator=}";; esac; done
i=1
while [ -e "$dir/answer.$i" ]; do
  [ "$i" -gt 1 ] && printf '%s' "$sep"
  /bin/cat "$dir/answer.$i"
  i=$((i+1))
done
printf '\n'
exit "$(/bin/cat "$dir/status" 2>/dev/null || echo 0)"
)sh";

constexpr const char* kOpenerScript = R"sh(#!/bin/sh
printf '%s\0' "$@" > "${0%/*}/xdg-open.args"
)sh";

class StubPrograms : public ::testing::Test {
protected:
    void SetUp() override { path.emplace("PATH", folder.c_str()); }

    void Install(const std::string& name, const char* script)
    {
        Write(name, script);
        fs::permissions(folder / name, fs::perms::owner_all);
    }

    void Write(const std::string& name, const std::string& contents)
    {
        std::ofstream(folder / name, std::ios::binary) << contents;
    }

    // The arguments a stub was started with, after its own name.
    std::vector<std::string> ArgumentsOf(const std::string& name)
    {
        std::ifstream in(folder / (name + ".args"), std::ios::binary);
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
        return arguments;
    }

    FilePickerRequest Request()
    {
        return {nullptr,
                u"Open Markdown files",
                {{u"Markdown files", u"*.md;*.markdown;*.mdown;*.mkd"}, {u"All files", u"*.*"}},
                u"md"};
    }

    TemporaryFolder stubs{"quillory-stubs"};
    const fs::path folder = stubs.Path();
    std::optional<ScopedVariable> path;
    EventLoop loop;
};

TEST_F(StubPrograms, LinksGoToTheOpenerAsOneArgument)
{
    Install("xdg-open", kOpenerScript);
    PosixLinkOpener opener(loop);
    const std::u16string target = u"https://example.com/a b?q=1&r=$(touch x);x#f\u00e9";
    ASSERT_TRUE(opener.OpenWithSystem(nullptr, target));
    ASSERT_TRUE(RunUntil(loop, [&] { return !ArgumentsOf("xdg-open").empty(); }));
    EXPECT_EQ(ArgumentsOf("xdg-open"),
              std::vector<std::string>{"https://example.com/a b?q=1&r=$(touch x);x#f\xC3\xA9"});
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_FALSE(opener.OpenWithSystem(nullptr, u"--help"));
}

TEST_F(StubPrograms, WithoutAnOpenerALinkFails)
{
    PosixLinkOpener opener(loop);
    EXPECT_FALSE(opener.OpenWithSystem(nullptr, u"https://example.com"));
}

TEST_F(StubPrograms, ChosenPathsSurviveBarsAndLineFeedsInTheirNames)
{
    Install("zenity", kPickerScript);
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
    EXPECT_EQ(arguments,
              (std::vector<std::string>{
                  "--file-selection", "--multiple", "--separator=/./", "--title=Open Markdown files",
                  "--file-filter=Markdown files | *.md *.markdown *.mdown *.mkd", "--file-filter=All files | *"}));
}

TEST_F(StubPrograms, CancelClosesSilentlyAndNoPickerIsUnavailable)
{
    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> result;
    picker.Show(Request(), [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, FilePickerOutcome::Unavailable);

    Install("zenity", kPickerScript);
    Write("status", "1");
    result.reset();
    picker.Show(Request(), [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, FilePickerOutcome::Closed);
    EXPECT_TRUE(result->paths.empty());
}

TEST_F(StubPrograms, WithoutZenityKdialogIsAskedForOnePathALine)
{
    Install("kdialog", kPickerScript);
    Write("answer.1", "/docs/a|b.md");
    Write("answer.2", "/docs/c.md");
    PosixFilePicker picker(loop);
    std::optional<FilePickerResult> result;
    picker.Show(Request(), [&](FilePickerResult r) { result = std::move(r); });
    ASSERT_TRUE(RunUntil(loop, [&] { return result.has_value(); }));
    EXPECT_EQ(result->paths, (std::vector<std::u16string>{u"/docs/a|b.md", u"/docs/c.md"}));
    EXPECT_EQ(
        ArgumentsOf("kdialog"),
        (std::vector<std::string>{"--getopenfilename", ".", "*.md *.markdown *.mdown *.mkd|Markdown files\n*|All files",
                                  "--multiple", "--separate-output", "--title", "Open Markdown files"}));
}

// The loop keeps turning while the picker is open: timers and tasks run, a second picker is
// refused at once, and the first completes when the user is done.
TEST_F(StubPrograms, TheLoopKeepsWorkingWhileThePickerIsOpen)
{
    Install("zenity", kPickerScript);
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
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, FilePickerOutcome::Closed);

    fs::remove(folder / "hold");
    ASSERT_TRUE(RunUntil(loop, [&] { return first.has_value(); }));
    loop.CancelTimer(ticking);
    EXPECT_EQ(first->paths, std::vector<std::u16string>{u"/docs/a.md"});
}

TEST_F(StubPrograms, APickerStillOpenIsClosedWithItsOwner)
{
    Install("zenity", kPickerScript);
    Write("hold", "");
    bool completed = false;
    {
        PosixFilePicker picker(loop);
        picker.Show(Request(), [&](FilePickerResult) { completed = true; });
        ASSERT_TRUE(RunUntil(loop, [&] { return !ArgumentsOf("zenity").empty(); }));
    }
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace quillory::posix

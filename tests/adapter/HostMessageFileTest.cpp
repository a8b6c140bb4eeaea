/*
 * Checks that a message is written to a file of its own in the runtime folder as ASCII JSON, and
 * that the file goes with its object or, if the process ended first, in a later sweep. The fixture
 * points XDG_RUNTIME_DIR at a temporary folder, so Write and RemoveLeftFiles work there and the
 * tests look at the results on disk. The escaping is also checked on plain strings.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/chromium/HostMessageFile.h"
#include "platform/chromium/JsonText.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/adapter/ScopedVariable.h"

namespace quillory::chromium {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A process id that no process has any more.
pid_t EndedProcessId()
{
    // Until waitpid has collected the child, it keeps its id as a zombie, so the wait is what
    // frees the id. The child leaves by _exit so that it runs none of the test program's exit
    // handlers.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class HostMessageFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace); }

    // The order of these members matters: the path comes from the folder and the variable from the
    // path, and in reverse the variable goes before the folder does.
    posix::TemporaryFolder folder_{"quillory-message-file"};
    const fs::path runtime_ = folder_.Path();
    posix::ScopedVariable variable_{"XDG_RUNTIME_DIR", runtime_.c_str()};
};

TEST_F(HostMessageFileTest, HoldsTheBytesForThisUserAloneUntilItGoes)
{
    // The check mark takes three bytes here and six in the file; the rest is ASCII and is kept as
    // it is.
    const std::string bytes = std::string("{\"text\":\"\xE2\x9C\x93\"}") + std::string(70000, 'x');
    auto file = HostMessageFile::Write(bytes);
    ASSERT_NE(file, nullptr);
    const fs::path path = file->Path();
    EXPECT_EQ(path.parent_path(), runtime_);
    EXPECT_EQ(Contents(path), "{\"text\":\"\\u2713\"}" + std::string(70000, 'x'));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    auto second = HostMessageFile::Write("{}");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Path(), file->Path());
    file.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(second->Path()));
}

// The file is written in slices: a character across the edge of one stays whole.
TEST_F(HostMessageFileTest, ACharacterAcrossTheEdgeOfAWrittenSliceStaysWhole)
{
    // The head is 9 + 1,048,564 = 1,048,573 bytes, three short of 1 MiB. The three-byte character
    // therefore ends exactly there, and the four-byte one has its last byte beyond it.
    const std::string head = "{\"text\":\"" + std::string((1 << 20) - 12, 'x');
    for (const std::string character : {"\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}) {
        auto file = HostMessageFile::Write(head + character + "\"}");
        ASSERT_NE(file, nullptr);
        std::string expected = head;
        AppendAsciiJson(expected, character);
        EXPECT_EQ(Contents(file->Path()), expected + "\"}");
    }
}

TEST(AppendAsciiJson, EscapesEveryCharacterPastAsciiAndMalformedBytesAsReplacements)
{
    // Past U+FFFF a character becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give d83d and lower ten de00. Malformed input gives one replacement for each
    // byte, so C0 AF gives two.
    const struct {
        std::string json;
        std::string ascii;
    } cases[] = {
        {R"({"a":["x\n",1]})", R"({"a":["x\n",1]})"},
        {"\"\xC3\xA9t\xC3\xA9\"", R"("\u00e9t\u00e9")"},
        {"\"\xE4\xB8\xAD\xEF\xBF\xBF\"", R"("\u4e2d\uffff")"},
        {"\"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"", R"("\ud83d\ude00\udbff\udfff")"},
        {"\"\xC0\xAF\"", R"("\ufffd\ufffd")"},                      // overlong
        {"\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
        {"\"\xF4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
        {"\"\xE4\xB8", R"("\ufffd\ufffd)"},                         // cut short
    };
    for (const auto& [json, ascii] : cases) {
        std::string out = "<";
        AppendAsciiJson(out, json);
        EXPECT_EQ(out, "<" + ascii) << json;
    }
}

// The path goes into a command as it is: a folder whose name would need escaping is not used.
TEST_F(HostMessageFileTest, AFolderWithAnUnusualNameIsNotUsed)
{
    const fs::path unusual = runtime_ / "with space";
    fs::create_directory(unusual);
    // With the same permissions as the fixture's folder, only the name can be the reason for the
    // refusal.
    fs::permissions(unusual, fs::perms::owner_all, fs::perm_options::replace);
    posix::ScopedVariable variable("XDG_RUNTIME_DIR", unusual.c_str());
    EXPECT_EQ(HostMessageFile::Write("{}"), nullptr);
    EXPECT_TRUE(fs::is_empty(unusual));
}

// Only files of processes that are gone are removed, at the start or on the next write: a process
// that has the id now but started after the file was written is not its writer. Other files in the
// folder are not ours.
TEST_F(HostMessageFileTest, FilesLeftByEndedProcessesAreRemovedAtTheStartAndOnTheNextWrite)
{
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::pause();
        ::_exit(0);
    }
    const fs::path left = runtime_ / ("quillory-page-message-" + std::to_string(EndedProcessId()) + "-3.json");
    const fs::path living = runtime_ / ("quillory-page-message-" + std::to_string(::getppid()) + "-3.json");
    const fs::path idTakenAgain = runtime_ / ("quillory-page-message-" + std::to_string(sleeper) + "-1.json");
    const fs::path other = runtime_ / "quillory-page-message-notes.txt";
    for (const fs::path& path : {left, living, idTakenAgain, other}) std::ofstream(path) << "{}";
    // The sleeper started about an hour after this file's time, so it cannot be the writer; as it
    // is still running during the sweep, its id alone would not show that.
    fs::last_write_time(idTakenAgain, fs::file_time_type::clock::now() - std::chrono::hours(1));

    HostMessageFile::RemoveLeftFiles();
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(idTakenAgain));
    EXPECT_TRUE(fs::exists(living));
    EXPECT_TRUE(fs::exists(other));

    std::ofstream(left) << "{}";
    const auto file = HostMessageFile::Write("{}");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(living));
}

}  // namespace
}  // namespace quillory::chromium

/*
 * Runs the settings store against real files and checks what it reads, what a save leaves on disk
 * and what it tells on stderr. Each test has its own temporary root with the settings path below
 * it; it may first put a file, link or pipe there, then makes a store and reads through it or
 * saves through a writer. Much of this guards data the store does not own, which is merged
 * unchanged, moved aside whole or left where it is.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/TextConversion.h"
#include "platform/posix/JsonSettingsStore.h"
#include "platform/posix/PathText.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/adapter/ScopedVariable.h"

namespace quillory::posix {
namespace {

namespace fs = std::filesystem;

class JsonSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { file_ = root_ / "Quillory" / "settings.json"; }
    void TearDown() override
    {
        // Permissions taken away by a test would keep the folder from being removed.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            // A folder is opened up before the walk enters it, as the iterator goes down only on
            // its next step. The root itself is not changed; the test that limits it leaves it
            // readable and empty.
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }

    JsonSettingsStore Store() const { return JsonSettingsStore(WideFromPathBytes(file_.string())); }

    void WriteFile(std::string_view contents) const
    {
        fs::create_directories(file_.parent_path());
        std::ofstream(file_, std::ios::binary) << contents;
    }
    static std::string TextOf(const fs::path& path)
    {
        std::ostringstream text;
        // A missing file and an empty one both give an empty string; a link is followed to what it
        // points to.
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }
    std::string FileText() const { return TextOf(file_); }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        // The order of the names is unspecified, so callers compare a single name or the count.
        // Hidden files are listed too, so a temporary file left behind would show under any name.
        for (const auto& entry : fs::directory_iterator(file_.parent_path())) names.push_back(entry.path().filename());
        return names;
    }

    // Saves both values through one writer, which goes at the end of the function; callers look at
    // the file only after that. A failed ASSERT returns from here alone, and the test goes on.
    static void Save(JsonSettingsStore& store, std::u16string_view theme, std::uint32_t zoom)
    {
        const auto writer = store.OpenForWriting();
        ASSERT_NE(writer, nullptr);
        EXPECT_TRUE(writer->WriteString(u"Theme", theme));
        EXPECT_TRUE(writer->WriteNumber(u"ZoomPercent", zoom));
    }

    // Root passes permission checks whatever the mode bits say, so tests that take permissions
    // away would prove nothing there.
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    TemporaryFolder folder_{"quillory-settings"};
    const fs::path root_ = folder_.Path();
    fs::path file_;
};

TEST_F(JsonSettingsStoreTest, ASaveCreatesAPrivateFolderAndOneFileOfJson)
{
    JsonSettingsStore store = Store();
    Save(store, u"dusk", 125);
    EXPECT_EQ(FileText(), "{\n  \"Theme\": \"dusk\",\n  \"ZoomPercent\": 125\n}\n");
    EXPECT_EQ(fs::status(file_.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"});  // no temporary file left
}

TEST_F(JsonSettingsStoreTest, MemberTypesDecideWhichReadsSucceed)
{
    // A number must be a JSON integer from 0 to 2^32 - 1: 4294967295 is read and 4294967296 is
    // not, while 100.0 and 1e2 are whole in value but are refused for being written as
    // floating-point.
    const struct {
        std::string_view member;  // JSON text of the value
        bool isString;
        bool isNumber;
        std::u16string_view text;
        std::uint32_t number;
    } cases[] = {
        {R"("dark")", true, false, u"dark", 0},
        {R"("")", true, false, u"", 0},
        {R"("日本語")", true, false, u"日本語", 0},
        {R"("123456789012345")", true, false, u"123456789012345", 0},  // 15 units and the terminator fit
        {R"("1234567890123456")", false, false, u"", 0},
        {"0", false, true, u"", 0},
        {"4294967295", false, true, u"", 4294967295u},
        {"4294967296", false, false, u"", 0},
        {"-1", false, false, u"", 0},
        {"100.0", false, false, u"", 0},
        {"1e2", false, false, u"", 0},
        {"true", false, false, u"", 0},
        {"null", false, false, u"", 0},
        {"[100]", false, false, u"", 0},
        {R"({"v":1})", false, false, u"", 0},
    };
    const JsonSettingsStore store = Store();
    for (const auto& c : cases) {
        // The member is "Value" and the reads ask for "value": names match without regard to case.
        WriteFile(std::string(R"({"Value": )") + std::string(c.member) + "}");
        // No case expects these values, so the checks below show that a failed read leaves the
        // caller's variable untouched.
        std::u16string text = u"unchanged";
        std::uint32_t number = 7;
        EXPECT_EQ(store.ReadString(u"value", 16, text), c.isString) << c.member;
        EXPECT_EQ(store.ReadNumber(u"value", number), c.isNumber) << c.member;
        EXPECT_EQ(text, c.isString ? c.text : u"unchanged") << c.member;
        EXPECT_EQ(number, c.isNumber ? c.number : 7u) << c.member;
    }
}

TEST_F(JsonSettingsStoreTest, UnknownMembersAndTheirOrderSurviveASave)
{
    // Both "theme" and "THEME" match the saved name. The first is overwritten in its place and
    // takes the spelling Theme, the second is dropped, and ZoomPercent, which was absent, goes to
    // the end.
    WriteFile(R"({"Window": {"x": 1}, "theme": "dark", "Extra": [1, 2], "THEME": "dim"})");
    JsonSettingsStore store = Store();
    Save(store, u"light", 90);
    EXPECT_EQ(FileText(),
              "{\n  \"Window\": {\n    \"x\": 1\n  },\n  \"Theme\": \"light\",\n  \"Extra\": [\n    1,\n    2\n  ],\n"
              "  \"ZoomPercent\": 90\n}\n");
}

// A file that is not a settings object may be anything of the user's: it reads as empty, is kept
// as it is until a save, and is then moved aside within the folder, with the reason told once.
TEST_F(JsonSettingsStoreTest, AFileThatIsNotSettingsIsMovedAsideBeforeASave)
{
    // A complete object of 17 bytes followed by 1,048,576 spaces: valid JSON, so only its size can
    // be the reason.
    const std::string tooLarge = "{\"Theme\": \"dark\"}" + std::string(1 << 20, ' ');
    const struct {
        std::string contents;
        std::string_view reason;
    } cases[] = {
        {R"({"Theme": "dark")", "is not valid JSON"},
        {"", "is not valid JSON"},
        {"{\"Theme\": \"d\xFFrk\"}", "is not valid JSON"},
        {"my notes\n", "is not valid JSON"},
        {R"(["Theme", "dark"])", "is JSON but not an object"},
        {"\"dark\"", "is JSON but not an object"},
        {tooLarge, "is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        const std::string shown = c.contents.substr(0, 20);
        // Clearing the folder frees the name .unusable for each case. Nothing is cleared after the
        // last case, as the checks below the loop need its moved file.
        fs::remove_all(file_.parent_path());
        WriteFile(c.contents);
        JsonSettingsStore store = Store();
        std::u16string text;
        EXPECT_FALSE(store.ReadString(u"Theme", 16, text)) << shown;
        EXPECT_EQ(FileText(), c.contents) << shown;

        ::testing::internal::CaptureStderr();
        Save(store, u"dim", 100);
        // The second save finds the valid file of the first, so it moves nothing and adds nothing
        // to stderr, which is compared whole below.
        Save(store, u"dusk", 110);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(FileText(), "{\n  \"Theme\": \"dusk\",\n  \"ZoomPercent\": 110\n}\n") << shown;
        EXPECT_EQ(TextOf(file_.string() + ".unusable"), c.contents) << shown;
        EXPECT_EQ(told, "Quillory: the settings file " + file_.string() + " " + std::string(c.reason) +
                            "; it was moved to " + file_.string() + ".unusable and a new one is saved.\n");
    }

    // A name already taken is never replaced.
    WriteFile("second");
    ::testing::internal::CaptureStderr();
    JsonSettingsStore store = Store();
    Save(store, u"dim", 100);
    ::testing::internal::GetCapturedStderr();
    // The first free name is taken: .unusable still holds the oversized file, so this one becomes
    // .unusable-2.
    EXPECT_EQ(TextOf(file_.string() + ".unusable-2"), "second");
    EXPECT_EQ(TextOf(file_.string() + ".unusable"), tooLarge);
}

// A dot-file setup links the settings to a file elsewhere, which may be another program's. Reads
// go through the link, but a save never writes there, whatever the link leads to: the link is
// moved aside as a link, what it points to keeps every byte, and the settings go to a regular file
// of our own. Nothing outside the settings folder is created or removed.
TEST_F(JsonSettingsStoreTest, ALinkIsNeverWrittenThrough)
{
    const fs::path elsewhere = root_ / "dotfiles";
    fs::create_directories(elsewhere);
    const auto entriesElsewhere = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(elsewhere)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The long number does not fit in 64 bits, so parsing it and writing it back as a double would
    // change its digits; the byte comparison after the loop would show that.
    const std::string json = "{\"Theme\": \"dusk\", \"big\": 12345678901234567890123}\n";
    const std::string notes = "line one\nline two\n";
    std::ofstream(elsewhere / "other.json") << json;
    std::ofstream(elsewhere / "notes.txt") << notes;

    // The reason depends on what the link leads to, but the outcome is the same for usable JSON,
    // other text and a missing target.
    const struct {
        fs::path target;
        std::string_view reason;
    } cases[] = {
        {elsewhere / "other.json", "is a link to another file"},
        {elsewhere / "notes.txt", "is a link to a file that is not valid JSON"},
        {elsewhere / "missing.json", "is a link to a file that does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(file_.parent_path());
        fs::create_directories(file_.parent_path());
        fs::create_symlink(c.target, file_);
        JsonSettingsStore store = Store();
        ::testing::internal::CaptureStderr();
        Save(store, u"light", 90);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(std::string(c.reason) + "; it was moved to " + file_.string() + ".unusable"),
                  std::string::npos)
            << told;
        EXPECT_FALSE(fs::is_symlink(file_));
        EXPECT_EQ(FileText(), "{\n  \"Theme\": \"light\",\n  \"ZoomPercent\": 90\n}\n");
        EXPECT_TRUE(fs::is_symlink(file_.string() + ".unusable"));
        EXPECT_EQ(fs::read_symlink(file_.string() + ".unusable"), c.target);
    }
    EXPECT_EQ(TextOf(elsewhere / "other.json"), json);
    EXPECT_EQ(TextOf(elsewhere / "notes.txt"), notes);
    // There is no missing.json here: a save through the dangling link would have created it.
    EXPECT_EQ(entriesElsewhere(), (std::vector<std::string>{"notes.txt", "other.json"}));

    // Until the first save the settings are read through the link.
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    fs::create_symlink(elsewhere / "other.json", file_);
    std::u16string theme;
    EXPECT_TRUE(Store().ReadString(u"Theme", 16, theme));
    EXPECT_EQ(theme, u"dusk");
}

// Members we do not own are kept on a save only when they are written back as they were: a number
// that the save would write as another value sends the whole file aside, untouched.
TEST_F(JsonSettingsStoreTest, ForeignNumbersAreKeptExactlyOrNotMergedAtAll)
{
    // The first number is beyond 64 bits and the second has more digits than a double keeps, so
    // both would be written as something else. 18446744073709551615 and -9223372036854775808 are
    // the outermost integers that still fit in 64 bits.
    const struct {
        std::string_view number;
        bool kept;
    } cases[] = {
        {"12345678901234567890123", false},
        {"0.1000000000000000055511151231257827", false},
        {"18446744073709551615", true},
        {"-9223372036854775808", true},
        {"0.1", true},
        {"1e3", true},
        {"2.50", true},
        {"-0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fs::remove_all(file_.parent_path());
        const std::string original = "{\"Other\": " + std::string(c.number) + ", \"Theme\": \"dim\"}";
        WriteFile(original);
        JsonSettingsStore store = Store();
        std::u16string theme;
        // The read works in either case: a number that cannot be written back stops the merge, not
        // the reading.
        EXPECT_TRUE(store.ReadString(u"Theme", 16, theme));
        ::testing::internal::CaptureStderr();
        Save(store, u"dark", 100);
        const std::string told = ::testing::internal::GetCapturedStderr();
        const std::string saved = FileText();
        if (c.kept) {
            EXPECT_EQ(told, "");
            EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"});
            EXPECT_NE(saved.find("\"Theme\": \"dark\""), std::string::npos) << saved;
            // What counts is the value, not the spelling: 2.50 may be saved as 2.5, so both texts
            // are parsed before they are compared.
            const nlohmann::json before = nlohmann::json::parse(original);
            const nlohmann::json after = nlohmann::json::parse(saved);
            EXPECT_EQ(after["Other"], before["Other"]) << saved;
        } else {
            EXPECT_NE(told.find("is JSON with a number that a save would change"), std::string::npos) << told;
            EXPECT_EQ(TextOf(file_.string() + ".unusable"), original);
            EXPECT_EQ(saved, "{\n  \"Theme\": \"dark\",\n  \"ZoomPercent\": 100\n}\n");
        }
    }
}

// When the file cannot be moved aside (every name it could take is taken), nothing is saved, and
// the reason is told once.
TEST_F(JsonSettingsStoreTest, AFileThatIsNotSettingsAndCannotBeMovedTurnsSavingOff)
{
    WriteFile("my notes\n");
    std::ofstream(file_.string() + ".unusable") << "taken";
    // With .unusable this takes 100 names; together with settings.json that makes the 101 entries
    // counted at the end.
    for (int n = 2; n <= 100; ++n) std::ofstream(file_.string() + ".unusable-" + std::to_string(n)) << "taken";
    JsonSettingsStore store = Store();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Quillory: the settings file " + file_.string() +
                  " is not valid JSON and could not be moved aside (File exists); settings will not be saved.\n");
    EXPECT_EQ(FileText(), "my notes\n");
    EXPECT_EQ(TextOf(file_.string() + ".unusable-100"), "taken");
    EXPECT_EQ(FolderEntries().size(), 101u);
}

TEST_F(JsonSettingsStoreTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
    WriteFile(R"({"Theme": "dark"})");
    // The folder can still be listed and its file read, but no file can be created or renamed in
    // it.
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    JsonSettingsStore store = Store();
    // The checks inside Save pass here: the writer opens and takes both values, so the failure
    // shows only in what is on disk.
    Save(store, u"light", 100);
    EXPECT_EQ(FileText(), R"({"Theme": "dark"})");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"});
}

TEST_F(JsonSettingsStoreTest, FolderThatCannotBeCreatedSkipsTheSave)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
    // Without write permission on the root, the settings folder cannot be made; the root can still
    // be searched, so the check at the end gets an answer.
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
    JsonSettingsStore store = Store();
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_FALSE(fs::exists(file_.parent_path()));
}

// What cannot be read cannot be kept, so it is not replaced either.
TEST_F(JsonSettingsStoreTest, UnreadableFileIsNeitherReadNorReplaced)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
    WriteFile(R"({"Theme": "dark", "Mine": 1})");
    // Only the file is closed off. The folder stays writable, so a rename over the file would
    // succeed, and the null writer is what keeps it.
    fs::permissions(file_, fs::perms::none);
    JsonSettingsStore store = Store();
    std::u16string text;
    EXPECT_FALSE(store.ReadString(u"Theme", 16, text));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Quillory: the settings file " + file_.string() +
                  " cannot be opened: Permission denied; settings will not be saved.\n");
    fs::permissions(file_, fs::perms::owner_read);
    EXPECT_EQ(FileText(), R"({"Theme": "dark", "Mine": 1})");
}

TEST_F(JsonSettingsStoreTest, PipeInPlaceOfTheFileDoesNotBlock)
{
    fs::create_directories(file_.parent_path());
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a store
    // that waited would hang the test.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    JsonSettingsStore store = Store();
    std::uint32_t number = 0;
    EXPECT_FALSE(store.ReadNumber(u"ZoomPercent", number));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quillory: the settings file " + file_.string() +
                                                            " is not a regular file that can be read; settings "
                                                            "will not be saved.\n");
}

TEST_F(JsonSettingsStoreTest, UserStoreLivesUnderTheConfigurationFolder)
{
    const std::string home = (root_ / "home").string();
    const std::string config = (root_ / "config").string();
    const ScopedVariable homeVariable("HOME", home.c_str());
    // Only an absolute XDG_CONFIG_HOME is used; empty, unset and relative values all fall back to
    // .config under HOME.
    const struct {
        const char* configHome;
        fs::path expected;
    } cases[] = {
        {config.c_str(), root_ / "config" / "Quillory" / "settings.json"},
        {"", root_ / "home" / ".config" / "Quillory" / "settings.json"},
        {nullptr, root_ / "home" / ".config" / "Quillory" / "settings.json"},
        {"relative/config", root_ / "home" / ".config" / "Quillory" / "settings.json"},
    };
    for (const auto& c : cases) {
        const ScopedVariable configVariable("XDG_CONFIG_HOME", c.configHome);
        JsonSettingsStore store = JsonSettingsStore::ForCurrentUser();
        Save(store, u"dark", 100);
        EXPECT_TRUE(fs::is_regular_file(c.expected)) << (c.configHome ? c.configHome : "(unset)");
        // Three cases expect the same path, so the file must go for the next one to prove its own
        // save.
        fs::remove(c.expected);
    }

    const ScopedVariable noHome("HOME", nullptr);
    const ScopedVariable noConfig("XDG_CONFIG_HOME", nullptr);
    // With neither variable set there is no place for a file: the store can still be made, but
    // reads fail and no writer is given.
    JsonSettingsStore nowhere = JsonSettingsStore::ForCurrentUser();
    std::uint32_t number = 0;
    EXPECT_FALSE(nowhere.ReadNumber(u"ZoomPercent", number));
    EXPECT_EQ(nowhere.OpenForWriting(), nullptr);
}

}  // namespace
}  // namespace quillory::posix

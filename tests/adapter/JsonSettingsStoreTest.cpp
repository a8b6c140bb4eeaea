#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }

    JsonSettingsStore Store() const { return JsonSettingsStore(WideFromPathBytes(file_.string())); }

    void WriteFile(std::string_view contents) const
    {
        fs::create_directories(file_.parent_path());
        std::ofstream(file_, std::ios::binary) << contents;
    }
    std::string FileText() const
    {
        std::ostringstream text;
        text << std::ifstream(file_, std::ios::binary).rdbuf();
        return text.str();
    }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file_.parent_path())) names.push_back(entry.path().filename());
        return names;
    }

    static void Save(JsonSettingsStore& store, std::u16string_view theme, std::uint32_t zoom)
    {
        const auto writer = store.OpenForWriting();
        ASSERT_NE(writer, nullptr);
        EXPECT_TRUE(writer->WriteString(u"Theme", theme));
        EXPECT_TRUE(writer->WriteNumber(u"ZoomPercent", zoom));
    }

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
        WriteFile(std::string(R"({"Value": )") + std::string(c.member) + "}");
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
    WriteFile(R"({"Window": {"x": 1}, "theme": "dark", "Extra": [1, 2], "THEME": "dim"})");
    JsonSettingsStore store = Store();
    Save(store, u"light", 90);
    EXPECT_EQ(FileText(),
              "{\n  \"Window\": {\n    \"x\": 1\n  },\n  \"Theme\": \"light\",\n  \"Extra\": [\n    1,\n    2\n  ],\n"
              "  \"ZoomPercent\": 90\n}\n");
}

TEST_F(JsonSettingsStoreTest, CorruptFileReadsAsEmptyAndStaysUntilTheNextSave)
{
    for (const std::string_view corrupt :
         {R"({"Theme": "dark")", R"(["Theme", "dark"])", "", "\"dark\"", "{\"Theme\": \"d\xFFrk\"}"}) {
        WriteFile(corrupt);
        JsonSettingsStore store = Store();
        std::u16string text;
        EXPECT_FALSE(store.ReadString(u"Theme", 16, text)) << corrupt;
        EXPECT_EQ(FileText(), corrupt);

        Save(store, u"dim", 100);
        EXPECT_EQ(FileText(), "{\n  \"Theme\": \"dim\",\n  \"ZoomPercent\": 100\n}\n") << corrupt;
    }
}

TEST_F(JsonSettingsStoreTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
    WriteFile(R"({"Theme": "dark"})");
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    JsonSettingsStore store = Store();
    Save(store, u"light", 100);
    EXPECT_EQ(FileText(), R"({"Theme": "dark"})");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"});
}

TEST_F(JsonSettingsStoreTest, FolderThatCannotBeCreatedSkipsTheSave)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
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
    fs::permissions(file_, fs::perms::none);
    JsonSettingsStore store = Store();
    std::u16string text;
    EXPECT_FALSE(store.ReadString(u"Theme", 16, text));
    EXPECT_EQ(store.OpenForWriting(), nullptr);
    fs::permissions(file_, fs::perms::owner_read);
    EXPECT_EQ(FileText(), R"({"Theme": "dark", "Mine": 1})");
}

TEST_F(JsonSettingsStoreTest, PipeInPlaceOfTheFileDoesNotBlock)
{
    fs::create_directories(file_.parent_path());
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    JsonSettingsStore store = Store();
    std::uint32_t number = 0;
    EXPECT_FALSE(store.ReadNumber(u"ZoomPercent", number));
    EXPECT_EQ(store.OpenForWriting(), nullptr);
}

TEST_F(JsonSettingsStoreTest, LinkedFileStaysALinkAndItsTargetChanges)
{
    const fs::path target = root_ / "dotfiles-settings.json";
    std::ofstream(target) << R"({"Mine": true})";
    fs::create_directories(file_.parent_path());
    fs::create_symlink(target, file_);
    JsonSettingsStore store = Store();
    Save(store, u"dark", 100);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(FileText(), "{\n  \"Mine\": true,\n  \"Theme\": \"dark\",\n  \"ZoomPercent\": 100\n}\n");
}

TEST_F(JsonSettingsStoreTest, UserStoreLivesUnderTheConfigurationFolder)
{
    const std::string home = (root_ / "home").string();
    const std::string config = (root_ / "config").string();
    const ScopedVariable homeVariable("HOME", home.c_str());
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
        fs::remove(c.expected);
    }

    const ScopedVariable noHome("HOME", nullptr);
    const ScopedVariable noConfig("XDG_CONFIG_HOME", nullptr);
    JsonSettingsStore nowhere = JsonSettingsStore::ForCurrentUser();
    std::uint32_t number = 0;
    EXPECT_FALSE(nowhere.ReadNumber(u"ZoomPercent", number));
    EXPECT_EQ(nowhere.OpenForWriting(), nullptr);
}

}  // namespace
}  // namespace quillory::posix

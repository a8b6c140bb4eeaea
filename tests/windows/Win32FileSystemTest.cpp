/*
 * Tests Win32FileSystem, and the path and error text helpers built on it, against real files in a
 * temporary folder. Paths are opened in a different spelling from the stored one, and the
 * canonical result is compared with the stored names under root_. The error tests follow a system
 * code from the failed call to the sentence a reader sees.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "documents/DocumentFile.h"
#include "platform/FullPath.h"
#include "platform/SystemErrorText.h"
#include "platform/win32/FinalPathName.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "tests/windows/Win32TemporaryFolder.h"

namespace quillory::win32 {
namespace {

namespace fs = std::filesystem;

class Win32FileSystemTest : public ::testing::Test {
protected:
    // The parent folder must exist already. Binary mode keeps the bytes as given, and the
    // temporary stream closes at the end of its statement, so the file is not held open when a
    // test reads it. The returned path is the one built here, not the canonical one.
    std::u16string Write(const std::u16string& name, std::string_view contents)
    {
        const fs::path path = folder_.Path() / fs::path(name);
        std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
        return path.u16string();
    }

    // A failure is recorded but does not stop the test, so the caller goes on with whatever text
    // was left in the result.
    std::u16string Canonical(std::u16string_view path)
    {
        std::u16string canonical;
        SystemError error = 0;
        EXPECT_TRUE(files_.CanonicalPath(path, canonical, error)) << "error " << error;
        return canonical;
    }

    Win32FileSystem files_;
    testing::TemporaryFolder folder_;
    // Computed by Canonical from files_ and folder_, so it must stay declared after both. Expected
    // paths start from it because the temporary folder may itself be spelled differently from its
    // stored name.
    const std::u16string root_ = Canonical(folder_.Wide());
};

TEST(FinalPathNameTest, DropsOnlyTheDriveAndNetworkPrefixes)
{
    // The prefix goes only where the rest is a complete path without it: a letter drive, or UNC,
    // whose "UNC\" gives way to two backslashes. Volume and GLOBALROOT names mean nothing without
    // the prefix, and "1:" is no drive letter, so those rows stay whole.
    const struct {
        std::u16string_view final;
        std::u16string_view shown;
    } cases[] = {
        {u"\\\\?\\C:\\Docs\\read.md", u"C:\\Docs\\read.md"},
        {u"\\\\?\\z:\\", u"z:\\"},
        {u"\\\\?\\UNC\\server\\share\\read.md", u"\\\\server\\share\\read.md"},
        {u"\\\\?\\Volume{0b1c}\\read.md", u"\\\\?\\Volume{0b1c}\\read.md"},
        {u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume5\\a", u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume5\\a"},
        {u"\\\\?\\1:\\a", u"\\\\?\\1:\\a"},
        {u"C:\\plain", u"C:\\plain"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(WideToUtf8(WithoutDosDevicePrefix(row.final)), WideToUtf8(row.shown)) << WideToUtf8(row.final);
    }
}

TEST_F(Win32FileSystemTest, SpeaksTheWindowsSyntax) { EXPECT_EQ(files_.Syntax(), PathSyntax::Windows); }

TEST_F(Win32FileSystemTest, CanonicalPathSpellsNamesAsStoredWithBackslashes)
{
    ASSERT_TRUE(fs::create_directory(folder_.Path() / "Docs"));
    Write(u"Docs\\Read.md", "# A");
    // Guards the index below, which would otherwise read past a root that came back empty.
    ASSERT_GE(root_.size(), 3u);
    EXPECT_EQ(root_[1], u':') << "a drive path without the \\\\?\\ prefix";

    // Mixes slashes, a ".." and wrong case: "docs/.." cancels out, leaving DOCS/read.MD, which is
    // stored as Docs\Read.md.
    const std::u16string written = root_ + u"/docs/../DOCS/read.MD";
    EXPECT_EQ(WideToUtf8(Canonical(written)), WideToUtf8(root_ + u"\\Docs\\Read.md"));
    EXPECT_EQ(WideToUtf8(Canonical(root_ + u"\\docs")), WideToUtf8(root_ + u"\\Docs")) << "folders open too";

    std::u16string canonical;
    SystemError error = 0;
    EXPECT_FALSE(files_.CanonicalPath(root_ + u"\\Docs\\none.md", canonical, error));
    EXPECT_TRUE(files_.IsMissingError(error)) << error;
}

// The part that exists takes its stored spelling; the rest stays as typed.
TEST_F(Win32FileSystemTest, NormalizeFullPathKeepsTheMissingTailAsTyped)
{
    ASSERT_TRUE(fs::create_directory(folder_.Path() / "Docs"));
    // The folder "sub" does not exist, yet it does no harm: ".." removes it before the disk is
    // asked. What remains is docs, found as Docs, and a file name that is not there.
    EXPECT_EQ(WideToUtf8(NormalizeFullPath(files_, root_ + u"/docs/sub/../New File.md")),
              WideToUtf8(root_ + u"\\Docs\\New File.md"));
    // The stored spelling ends at Docs, the last part that exists; from "missing" on, the typed
    // text is kept.
    EXPECT_EQ(WideToUtf8(NormalizeFullPath(files_, root_ + u"\\DOCS\\missing\\deeper.md")),
              WideToUtf8(root_ + u"\\Docs\\missing\\deeper.md"));
}

// The system would stop at the NUL and answer for a.md, which exists.
TEST_F(Win32FileSystemTest, APathHoldingANulNamesNothing)
{
    const std::u16string file = Write(u"a.md", "x");
    // The NUL is added by count, since a literal holding only a NUL would convert to an empty
    // string.
    const std::u16string withNul = file + std::u16string(1, u'\0') + u"tail";
    FileAttributes attributes;
    SystemError error = 0;
    EXPECT_FALSE(files_.GetAttributes(withNul, attributes, error));
    EXPECT_TRUE(files_.IsMissingError(error));
    EXPECT_EQ(files_.OpenForReading(withNul, error), nullptr);
    std::u16string canonical;
    EXPECT_FALSE(files_.CanonicalPath(withNul, canonical, error));
}

// A file that another program holds without sharing reads as the open failure with the system's
// own sentence, one line without the line break the system ends it with.
TEST_F(Win32FileSystemTest, ASharingViolationGivesTheSystemSentence)
{
    const std::u16string file = Write(u"held.md", "# held");
    // Share mode 0 refuses every other open while the handle lives, even from this same process.
    const HANDLE holder =
        ::CreateFileW(WideChars(file), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    SystemError error = 0;
    EXPECT_EQ(files_.OpenForReading(file, error), nullptr);
    EXPECT_EQ(error, static_cast<SystemError>(ERROR_SHARING_VIOLATION));

    DocumentBytes bytes;
    std::u16string message;
    EXPECT_FALSE(ReadDocumentFile(files_, file, bytes, message));
    ::CloseHandle(holder);

    const std::u16string prefix = u"Quillory could not read this file. ";
    // Makes sure that a sentence follows the prefix, without which back() below would have no
    // character to read.
    ASSERT_GT(message.size(), prefix.size());
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    const std::u16string sentence = message.substr(prefix.size());
    EXPECT_EQ(sentence, SystemErrorText(files_, ERROR_SHARING_VIOLATION));
    // The fallback sentence would pass the comparison above, since both sides could hold it, so it
    // is ruled out separately.
    EXPECT_NE(sentence, u"Windows could not describe the error.");
    EXPECT_EQ(sentence.find_first_of(u"\r\n"), std::u16string::npos) << WideToUtf8(sentence);
    EXPECT_NE(sentence.back(), u' ');
}

TEST_F(Win32FileSystemTest, DescribesSystemCodesAndItsOwn)
{
    const std::u16string notFound = files_.DescribeError(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(notFound.empty());
    const std::u16string trimmed = SystemErrorText(files_, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(trimmed.find_first_of(u"\r\n"), std::u16string::npos);
    // The raw description may still end with the system's line break, so the trimmed sentence is
    // compared only with its beginning.
    EXPECT_EQ(notFound.substr(0, trimmed.size()), trimmed);

    EXPECT_FALSE(files_.DescribeError(Win32FileSystem::kNotRegularFile).empty());
    // A code that has no description gives the fallback sentence, so the reader is never shown an
    // empty message.
    EXPECT_EQ(SystemErrorText(files_, 0x2000'FFFF), u"Windows could not describe the error.");
}

}  // namespace
}  // namespace quillory::win32

/*
 * Checks reading a document from a fake file system in which the attributes, the opening, the size
 * and the reading can each be made to fail. Read runs the function under test and returns its
 * result and both outputs as plain strings. A failure must leave a sentence and no bytes; a
 * success must leave the bytes and not touch the message.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "documents/DocumentFile.h"
#include "tests/fakes/FakeFileSystem.h"

namespace quillory {
namespace {

using testing::FakeFileSystem;

constexpr std::u16string_view kPath = u"C:\\docs\\a.md";

struct ReadOutcome {
    bool ok;
    std::string bytes;
    std::string message;
};

ReadOutcome Read(FakeFileSystem& files, std::u16string_view path = kPath)
{
    // Both outputs start with text of their own, so old bytes kept after a failure or a message
    // written on success would show.
    DocumentBytes bytes = DocumentBytes::FromText("left over");
    std::u16string message = u"untouched";
    const bool ok = ReadDocumentFile(files, path, bytes, message);
    return {ok, std::string(bytes.view()), WideToUtf8(message)};
}

TEST(ReadDocumentFile, EachFailureHasItsSentenceAndLeavesNoBytes)
{
    struct Case {
        const char* name;
        // A function pointer is enough because the lambdas capture nothing; converting to it fixes
        // their auto parameter as Faults.
        void (*arrange)(FakeFileSystem::Faults&);
        std::string message;
    };
    // The read that fails after 3 of 8 bytes must not hand over the part it got. The limit is
    // tested through the reported size alone, so no file of 32 MB is needed.
    const Case cases[] = {
        {"attributes unreadable", [](auto& f) { f.attributes = FakeFileSystem::kAccessDenied; },
         "Quillory could not find this file."},
        {"sharing violation", [](auto& f) { f.open = FakeFileSystem::kSharingViolation; },
         "Quillory could not read this file. The process cannot access the file because it is being used by "
         "another process."},
        {"size unknown", [](auto& f) { f.size = FakeFileSystem::kAccessDenied; },
         "Quillory could not measure this file. Access is denied."},
        {"read fails half-way", [](auto& f) { f.failReadAfter = 3; },
         "Quillory could not finish reading this file. Data error (cyclic redundancy check)."},
        {"error without a text", [](auto& f) { f.open = 9999; },
         "Quillory could not read this file. Windows could not describe the error."},
        {"one byte over the limit", [](auto& f) { f.reportedSize = MaxDocumentBytes + 1; },
         "This file is larger than Quillory's 32 MB safety limit. Open it in an editor if you need to inspect "
         "the raw text."},
    };
    for (const auto& c : cases) {
        FakeFileSystem files(PathSyntax::Windows);
        files.AddFile(kPath, "# Title\n");
        c.arrange(files.FaultsFor(kPath));
        const ReadOutcome outcome = Read(files);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.bytes, "") << c.name;
    }
}

TEST(ReadDocumentFile, MissingPathsAndFolders)
{
    FakeFileSystem files(PathSyntax::Windows);
    // The folder's name ends like a Markdown file, so only its attributes can tell the two apart.
    files.AddFolder(u"C:\\docs\\folder.md");
    EXPECT_EQ(Read(files, u"C:\\docs\\none.md").message, "Quillory could not find this file.");
    EXPECT_EQ(Read(files, u"C:\\nowhere\\none.md").message, "Quillory could not find this file.");
    EXPECT_EQ(Read(files, u"C:\\docs\\folder.md").message, "That path is a folder, not a Markdown file.");
}

TEST(ReadDocumentFile, SuccessKeepsTheMessage)
{
    FakeFileSystem files(PathSyntax::Windows);
    // The length is given because a string built from the literal alone would end at the zero byte
    // after three characters.
    files.AddFile(kPath, std::string("# T\0itle\n", 9));
    const ReadOutcome outcome = Read(files);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, std::string("# T\0itle\n", 9));
    EXPECT_EQ(outcome.message, "untouched");
}

TEST(ReadDocumentFile, EmptyFileNeedsNoReadCall)
{
    FakeFileSystem files(PathSyntax::Windows);
    files.AddFile(kPath, "");
    const ReadOutcome outcome = Read(files);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, "");
    // A size of 0 is enough to know the contents.
    EXPECT_EQ(files.readCalls, 0);
}

TEST(ReadDocumentFile, FileShrinkingWhileReadGivesWhatIsLeft)
{
    FakeFileSystem files(PathSyntax::Windows);
    files.AddFile(kPath, "0123456789");
    // Ten bytes were stored but only four are left to read. The result is cut to those four and
    // still counts as a success.
    files.FaultsFor(kPath).shrinkTo = 4;
    const ReadOutcome outcome = Read(files);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, "0123");
}

}  // namespace
}  // namespace quillory

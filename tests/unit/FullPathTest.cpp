/*
 * Checks NormalizeFullPath and IsWithinFolder against a fake file system that follows either
 * Windows or POSIX path rules. Each test first adds the entries a path may resolve to, then
 * compares the result with the expected answer. Show turns paths into UTF-8 so that a failure
 * prints readable text.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "platform/FullPath.h"
#include "tests/fakes/FakeFileSystem.h"

namespace quillory {
namespace {

using testing::FakeFileSystem;

std::string Show(std::u16string_view text) { return WideToUtf8(text); }

TEST(NormalizeFullPath, WindowsSpellingAndMissingTails)
{
    FakeFileSystem files(PathSyntax::Windows, u"C:\\Work");
    files.AddFile(u"C:\\Docs\\read.md", "x");
    files.AddFolder(u"C:\\Work");
    struct Case {
        std::u16string_view input;
        std::u16string_view normal;
    };
    // Dot elements go before the lookup, so the missing folder "gone" does no harm:
    // c:\docs\gone\..\x\y.md becomes c:\docs\x\y.md, and the existing C:\Docs then supplies its
    // stored case.
    const Case cases[] = {
        {u"C:/Docs/../Docs/read.md", u"C:\\Docs\\read.md"},
        {u"c:\\DOCS\\READ.MD", u"C:\\Docs\\read.md"},
        {u"c:\\docs\\New File.md", u"C:\\Docs\\New File.md"},    // the existing folder as stored
        {u"c:\\docs\\gone\\..\\x\\y.md", u"C:\\Docs\\x\\y.md"},  // the rest as typed
        {u"notes.md", u"C:\\Work\\notes.md"},                    // relative and missing: made full
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(NormalizeFullPath(files, c.input)), Show(c.normal)) << Show(c.input);
}

TEST(NormalizeFullPath, AnotherErrorFallsBackToTheFullPath)
{
    FakeFileSystem files(PathSyntax::Windows, u"C:\\Work");
    files.AddFile(u"C:\\Secret\\a.md", "x");
    // An error other than "not found" gives up the search for stored names, so the result keeps
    // the typed lower case although C:\Secret exists. The dot element is still removed.
    files.FaultsFor(u"C:\\Secret\\a.md").attributes = FakeFileSystem::kAccessDenied;
    EXPECT_EQ(Show(NormalizeFullPath(files, u"c:\\secret\\.\\a.md")), "c:\\secret\\a.md");
}

TEST(NormalizeFullPath, PosixKeepsCase)
{
    FakeFileSystem files(PathSyntax::Posix, u"/home/ann");
    files.AddFile(u"/home/ann/Notes.md", "x");
    EXPECT_EQ(Show(NormalizeFullPath(files, u"/home/ann/../ann//Notes.md")), "/home/ann/Notes.md");
    EXPECT_EQ(Show(NormalizeFullPath(files, u"/home/ann/notes.md")), "/home/ann/notes.md");
    EXPECT_EQ(Show(NormalizeFullPath(files, u"sub/../Notes.md")), "/home/ann/Notes.md");
}

TEST(IsWithinFolder, WholeElementsOfExistingPaths)
{
    FakeFileSystem files(PathSyntax::Windows);
    files.AddFile(u"C:\\docs\\img\\a.png", "png");
    files.AddFile(u"C:\\docs2\\a.png", "png");
    EXPECT_TRUE(IsWithinFolder(files, u"C:\\docs", u"C:\\docs"));
    EXPECT_TRUE(IsWithinFolder(files, u"C:\\docs", u"c:\\DOCS\\img\\a.png"));
    // docs2 begins with the letters of docs, so a plain prefix comparison would accept it.
    EXPECT_FALSE(IsWithinFolder(files, u"C:\\docs", u"C:\\docs2\\a.png"));
    EXPECT_FALSE(IsWithinFolder(files, u"C:\\docs\\img", u"C:\\docs"));
    // A path that does not exist counts as outside, whichever side it is on.
    EXPECT_FALSE(IsWithinFolder(files, u"C:\\docs", u"C:\\docs\\missing.png"));
    EXPECT_FALSE(IsWithinFolder(files, u"C:\\nowhere", u"C:\\docs\\img\\a.png"));
}

}  // namespace
}  // namespace quillory

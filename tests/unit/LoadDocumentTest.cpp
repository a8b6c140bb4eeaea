/*
 * Loads documents through a fake file system and checks the record that LoadDocument returns.
 * Path, folder and name are filled in on success and on failure alike; ok tells whether the html
 * or the message is the part to use.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "documents/DocumentLoading.h"
#include "tests/fakes/FakeFileSystem.h"

namespace quillory {
namespace {

using testing::FakeFileSystem;

TEST(LoadDocument, RendersAndNamesTheNormalisedPath)
{
    FakeFileSystem files(PathSyntax::Windows);
    files.AddFile(u"C:\\Docs\\Read.md", "\xEF\xBB\xBF# Hi\n\n```mermaid\nA\n```\n");
    const LoadedDocument document = LoadDocument(files, u"c:/docs/./read.md");
    EXPECT_TRUE(document.ok);
    EXPECT_EQ(WideToUtf8(document.path), "C:\\Docs\\Read.md");
    EXPECT_EQ(WideToUtf8(document.folder), "C:\\Docs");
    EXPECT_EQ(WideToUtf8(document.name), "Read.md");
    EXPECT_EQ(document.html.view(), "<h1>Hi</h1>\n<pre><code class=\"language-mermaid\">A\n</code></pre>\n");
    EXPECT_EQ(document.sourceBytes, 26u);
    EXPECT_TRUE(document.hasMermaid);
    EXPECT_EQ(document.message, u"");
}

TEST(LoadDocument, FailuresStillNameThePath)
{
    FakeFileSystem files(PathSyntax::Posix);
    // E9 opens a three-byte UTF-8 sequence, but a line feed follows, so the text is invalid. Its 5
    // bytes are still counted, unlike those of a missing file.
    files.AddFile(u"/home/ann/bad.md", "caf\xE9\n");
    const LoadedDocument missing = LoadDocument(files, u"/home/ann/gone.md");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(WideToUtf8(missing.path), "/home/ann/gone.md");
    EXPECT_EQ(WideToUtf8(missing.folder), "/home/ann");
    EXPECT_EQ(WideToUtf8(missing.name), "gone.md");
    EXPECT_EQ(WideToUtf8(missing.message), "Quillory could not find this file.");
    EXPECT_EQ(missing.sourceBytes, 0u);

    const LoadedDocument invalid = LoadDocument(files, u"/home/ann/bad.md");
    EXPECT_FALSE(invalid.ok);
    EXPECT_EQ(WideToUtf8(invalid.message), "This file is not valid UTF-8. Convert it to UTF-8, then open it again.");
    EXPECT_EQ(invalid.sourceBytes, 5u);
    EXPECT_TRUE(invalid.html.empty());
}

}  // namespace
}  // namespace quillory

/*
 * Runs the path functions over tables of literal paths, with no files set up, under Windows or
 * Posix rules chosen by a PathSyntax argument. The two split tables go through CheckSplitCases,
 * which asks for the folder, the file name and the plain-relative verdict of one row; the other
 * tests check their own rows. No test shares state, so rows can be added or moved freely. The same
 * text often has a different answer in each syntax, so a rule changed for one has to be checked
 * against the other.
 */
#include <gtest/gtest.h>

#include "base/PathRules.h"
#include "base/TextConversion.h"

namespace quillory {
namespace {

// Both sides of a comparison go through this, so a mismatch prints as readable UTF-8 text.
std::string Show(std::u16string_view text) { return WideToUtf8(text); }

struct SplitCase {
    std::u16string_view path;
    std::u16string_view parent;
    std::u16string_view fileName;
    // Not the opposite of IsAbsolutePath: C:a.md and \a.md are false here, yet C:a and \a are not
    // absolute either.
    bool plainRelative;
};

void CheckSplitCases(PathSyntax syntax, std::initializer_list<SplitCase> cases)
{
    // EXPECT lets the loop go on after a bad row, and the appended path tells which row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(Show(ParentFolder(c.path, syntax)), Show(c.parent)) << Show(c.path);
        EXPECT_EQ(Show(FileNamePart(c.path, syntax)), Show(c.fileName)) << Show(c.path);
        EXPECT_EQ(IsPlainRelativePath(c.path, syntax), c.plainRelative) << Show(c.path);
    }
}

TEST(PathRules, WindowsFolderFileNameAndRelativeness)
{
    // A separator that forms the root stays with the folder: C:\file.md gives C:\, while
    // C:\dir\file.md gives C:\dir. A trailing separator means an empty file name. Separators
    // inside the folder keep their spelling, as in C:/dir//sub.
    CheckSplitCases(PathSyntax::Windows, {
                                             {u"C:\\dir\\file.md", u"C:\\dir", u"file.md", false},
                                             {u"C:\\file.md", u"C:\\", u"file.md", false},
                                             {u"C:/dir//sub/file.md", u"C:/dir//sub", u"file.md", false},
                                             {u"C:\\dir\\", u"C:\\dir", u"", false},
                                             {u"C:\\", u"C:\\", u"", false},
                                             {u"C:", u"C:", u"", false},
                                             {u"C:a.md", u"C:", u"a.md", false},
                                             {u"\\\\server\\share\\a.md", u"\\\\server\\share", u"a.md", false},
                                             {u"\\\\?\\C:\\docs\\a.md", u"\\\\?\\C:\\docs", u"a.md", false},
                                             {u"\\??\\C:\\a.md", u"\\??\\C:", u"a.md", false},
                                             {u"\\\\.\\pipe\\x", u"\\\\.\\pipe", u"x", false},
                                             {u"/a.md", u"/", u"a.md", false},
                                             {u"\\a.md", u"\\", u"a.md", false},
                                             {u"file.md", u"", u"file.md", true},
                                             {u"docs\\a.md", u"docs", u"a.md", true},
                                             {u"../a.md", u"..", u"a.md", true},
                                             {u"", u"", u"", true},
                                         });
}

TEST(PathRules, PosixFolderFileNameAndRelativeness)
{
    // The whole run of slashes before the name is dropped, so //srv//x.md gives //srv, but
    // /notes.md keeps its root. A drive letter means nothing here: C:/a.md is relative, in a
    // folder named C:.
    CheckSplitCases(PathSyntax::Posix,
                    {
                        {u"/home/ann/notes.md", u"/home/ann", u"notes.md", false},
                        {u"/notes.md", u"/", u"notes.md", false},
                        {u"//srv//x.md", u"//srv", u"x.md", false},
                        {u"/", u"/", u"", false},
                        {u"/home/ann/", u"/home/ann", u"", false},
                        {u"C:\\docs\\a.md", u"", u"C:\\docs\\a.md", true},  // a backslash is part of a Linux name
                        {u"C:/a.md", u"C:", u"a.md", true},
                        {u"docs/a.md", u"docs", u"a.md", true},
                        {u"", u"", u"", true},
                    });
}

TEST(PathRules, MarkdownExtensions)
{
    struct Case {
        std::u16string_view path;
        bool windows;
        bool posix;
    };
    // Each path is judged under both syntaxes. The last dot of the file name needs something
    // before it, which is why .md fails.
    const Case cases[] = {
        {u"README.MD", true, true},    {u"a.Markdown", true, true},   {u"C:\\x\\b.mdown", true, true},
        {u"c.mkd", true, true},        {u"x.md:stream", true, false},  // an alternate data stream on Windows
        {u"Re: plan.md", false, true},                                 // a colon is an ordinary character on Linux
        {u".md", false, false},        {u"md", false, false},         {u"a.md.txt", false, false},
        {u"a.md.", false, false},      {u"..", false, false},         {u"dir.md\\", false, false},
        {u"a.mdx", false, false},      {u"a.M\u0130", false, false},  // only A-Z are lower-cased
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMarkdownPath(c.path, PathSyntax::Windows), c.windows) << Show(c.path);
        EXPECT_EQ(IsMarkdownPath(c.path, PathSyntax::Posix), c.posix) << Show(c.path);
    }
}

TEST(PathRules, LexicalNormalForm)
{
    struct Case {
        PathSyntax syntax;
        std::u16string_view path;
        std::u16string_view normal;
    };
    // A name followed by .. cancels out, and a .. with nothing to cancel stays: a\..\..\b loses a
    // and the first .., leaving ..\b. The share of a network path is not protected, so
    // //server/share/../x becomes \\server\x. On Posix a\b is one name, so a single .. removes it.
    const Case cases[] = {
        {PathSyntax::Windows, u"C:/Docs/../Docs/read.md", u"C:\\Docs\\read.md"},
        {PathSyntax::Windows, u"C:\\a\\.\\b\\\\c\\", u"C:\\a\\b\\c"},
        {PathSyntax::Windows, u"//server/share/../x", u"\\\\server\\x"},
        {PathSyntax::Windows, u"..\\..\\a", u"..\\..\\a"},
        {PathSyntax::Windows, u"a\\..\\..\\b", u"..\\b"},
        {PathSyntax::Posix, u"/home//ann/./notes/../x.md", u"/home/ann/x.md"},
        {PathSyntax::Posix, u"a\\b/../c", u"c"},
        {PathSyntax::Posix, u"/../a", u"/../a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(LexicallyNormal(c.path, c.syntax)), Show(c.normal)) << Show(c.path);
}

TEST(PathRules, ComparisonAndAbsoluteness)
{
    EXPECT_TRUE(PathsEqual(u"C:\\Docs\\A.md", u"c:\\docs\\a.MD", PathSyntax::Windows));
    EXPECT_FALSE(PathsEqual(u"/docs/A.md", u"/docs/a.md", PathSyntax::Posix));
    EXPECT_TRUE(IsAbsolutePath(u"C:\\a", PathSyntax::Windows));
    EXPECT_TRUE(IsAbsolutePath(u"\\\\server\\share", PathSyntax::Windows));
    EXPECT_FALSE(IsAbsolutePath(u"C:a", PathSyntax::Windows));
    EXPECT_FALSE(IsAbsolutePath(u"\\a", PathSyntax::Windows));
    EXPECT_TRUE(IsAbsolutePath(u"/a", PathSyntax::Posix));
    EXPECT_FALSE(IsAbsolutePath(u"a/b", PathSyntax::Posix));
    EXPECT_EQ(Show(JoinPath(u"C:\\", u"a.md", PathSyntax::Windows)), "C:\\a.md");
    EXPECT_EQ(Show(JoinPath(u"/home", u"a.md", PathSyntax::Posix)), "/home/a.md");
}

}  // namespace
}  // namespace quillory

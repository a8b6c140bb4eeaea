#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrorText.h"

namespace quillory::contract {

// What the documents subsystem relies on of a file system, for any implementation. `Traits` makes
// the implementation and arranges the files as another program would:
//
//   FileSystem& Files();
//   std::u16string Root() const;           an empty folder of the test's own: absolute, canonical
//   std::u16string CurrentFolder() const;  what relative paths are made full against
//   bool WriteFile(std::u16string_view path, std::string_view contents);  also while it is open
//   bool AddFolder(std::u16string_view path);
//   bool Remove(std::u16string_view path);  deletes a file, also while it is open
//   bool SetWriteTime(std::u16string_view path, std::uint32_t minutes);  after a fixed moment
//   bool MakeUnreadable(std::u16string_view path);  false where this process cannot be refused
//   bool AddLink(std::u16string_view link, std::u16string_view target);  false where links cannot be made
//   std::optional<std::u16string> NonRegularFile();  a thing that is neither file nor folder and
//                                                     would block a reader, where the system has one
template <typename Traits>
class FileSystemContract : public ::testing::Test {
protected:
    std::u16string At(std::initializer_list<std::u16string_view> names) const
    {
        std::u16string path = traits_.Root();
        for (const std::u16string_view name : names) path = JoinPath(path, name, syntax_);
        return path;
    }

    void ExpectDescribed(SystemError error) const
    {
        EXPECT_FALSE(files_.DescribeError(error).empty()) << "error " << error;
    }

    std::string ReadAll(ReadableFile& file) const
    {
        std::string contents;
        char buffer[4096];
        for (;;) {
            std::size_t got = 0;
            SystemError error = 0;
            if (!file.Read(buffer, sizeof buffer, got, error)) {
                ADD_FAILURE() << "read failed with error " << error;
                return contents;
            }
            if (got == 0) return contents;
            contents.append(buffer, got);
        }
    }

    Traits traits_;
    FileSystem& files_ = traits_.Files();
    const PathSyntax syntax_ = files_.Syntax();
};

TYPED_TEST_SUITE_P(FileSystemContract);

TYPED_TEST_P(FileSystemContract, AttributesTellFilesFromFoldersAndGiveTheSize)
{
    const std::u16string file = this->At({u"a.md"});
    const std::u16string folder = this->At({u"sub"});
    ASSERT_TRUE(this->traits_.WriteFile(file, "# A\n"));
    ASSERT_TRUE(this->traits_.AddFolder(folder));

    FileAttributes attributes;
    SystemError error = 0;
    ASSERT_TRUE(this->files_.GetAttributes(file, attributes, error)) << error;
    EXPECT_FALSE(attributes.isDirectory);
    EXPECT_EQ(attributes.size, 4u);
    ASSERT_TRUE(this->files_.GetAttributes(folder, attributes, error)) << error;
    EXPECT_TRUE(attributes.isDirectory);
}

// The core tells "not found" from every other failure by IsMissingError, so each way of naming
// nothing must give a code it counts as missing, and every code must have a sentence.
TYPED_TEST_P(FileSystemContract, WhatDoesNotExistFailsWithAMissingError)
{
    ASSERT_TRUE(this->traits_.WriteFile(this->At({u"a.md"}), "a"));
    const std::u16string missing[] = {
        this->At({u"none.md"}), this->At({u"none", u"x.md"}), this->At({u"a.md", u"x.md"}),  // beneath a file
    };
    for (const std::u16string& path : missing) {
        SCOPED_TRACE(WideToUtf8(path));
        FileAttributes attributes;
        SystemError error = 0;
        EXPECT_FALSE(this->files_.GetAttributes(path, attributes, error));
        EXPECT_TRUE(this->files_.IsMissingError(error)) << error;
        this->ExpectDescribed(error);

        std::u16string canonical;
        error = 0;
        EXPECT_FALSE(this->files_.CanonicalPath(path, canonical, error));
        EXPECT_TRUE(this->files_.IsMissingError(error)) << error;

        error = 0;
        EXPECT_EQ(this->files_.OpenForReading(path, error), nullptr);
        EXPECT_TRUE(this->files_.IsMissingError(error)) << error;
        this->ExpectDescribed(error);
        EXPECT_FALSE(SystemErrorText(this->files_, error).empty());
    }
}

// A refresh compares stamps, so a later write must read as a later time and the same write as the
// same time.
TYPED_TEST_P(FileSystemContract, WriteTimeFollowsTheLastWrite)
{
    const std::u16string older = this->At({u"older.md"});
    const std::u16string newer = this->At({u"newer.md"});
    ASSERT_TRUE(this->traits_.WriteFile(older, "a"));
    ASSERT_TRUE(this->traits_.WriteFile(newer, "a"));
    ASSERT_TRUE(this->traits_.SetWriteTime(older, 60));
    ASSERT_TRUE(this->traits_.SetWriteTime(newer, 61));

    FileAttributes first;
    FileAttributes second;
    SystemError error = 0;
    ASSERT_TRUE(this->files_.GetAttributes(older, first, error));
    ASSERT_TRUE(this->files_.GetAttributes(newer, second, error));
    EXPECT_LT(first.writeTime, second.writeTime);

    ASSERT_TRUE(this->traits_.SetWriteTime(older, 61));
    ASSERT_TRUE(this->files_.GetAttributes(older, first, error));
    EXPECT_EQ(first.writeTime, second.writeTime);
}

TYPED_TEST_P(FileSystemContract, CanonicalPathDropsDotsAndKeepsTheStoredSpelling)
{
    const std::u16string names[] = {u"Plain.md", u"caf\u00e9 \U0001F600 & co.md"};
    ASSERT_TRUE(this->traits_.AddFolder(this->At({u"sub"})));
    for (const std::u16string& name : names) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::u16string stored = this->At({u"sub", name});
        ASSERT_TRUE(this->traits_.WriteFile(stored, "x"));

        std::u16string canonical;
        SystemError error = 0;
        ASSERT_TRUE(this->files_.CanonicalPath(this->At({u"sub", u".", u"..", u"sub", name}), canonical, error))
            << error;
        EXPECT_EQ(canonical, stored);
    }

    // A system that ignores case finds the file under another case and answers with the name as
    // stored; one that does not finds nothing.
    std::u16string canonical;
    SystemError error = 0;
    if (this->files_.CanonicalPath(this->At({u"SUB", u"PLAIN.MD"}), canonical, error)) {
        EXPECT_EQ(canonical, this->At({u"sub", u"Plain.md"}));
    } else {
        EXPECT_TRUE(this->files_.IsMissingError(error)) << error;
    }
}

TYPED_TEST_P(FileSystemContract, LinksAreFollowed)
{
    const std::u16string target = this->At({u"real", u"a.md"});
    ASSERT_TRUE(this->traits_.AddFolder(this->At({u"real"})));
    ASSERT_TRUE(this->traits_.WriteFile(target, "# linked\n"));
    if (!this->traits_.AddLink(this->At({u"link.md"}), target)) GTEST_SKIP() << "no links here";

    std::u16string canonical;
    SystemError error = 0;
    ASSERT_TRUE(this->files_.CanonicalPath(this->At({u"link.md"}), canonical, error)) << error;
    EXPECT_EQ(canonical, target);
    FileAttributes attributes;
    ASSERT_TRUE(this->files_.GetAttributes(this->At({u"link.md"}), attributes, error)) << error;
    EXPECT_FALSE(attributes.isDirectory);
    EXPECT_EQ(attributes.size, 9u);
}

TYPED_TEST_P(FileSystemContract, FullPathIsAbsoluteWithoutAskingWhetherItExists)
{
    const PathSyntax syntax = this->syntax_;
    const std::u16string current = this->traits_.CurrentFolder();
    const struct {
        std::u16string path;
        std::u16string expected;
    } cases[] = {
        {u"b.md", JoinPath(current, u"b.md", syntax)},
        {JoinPath(JoinPath(u"missing", u"..", syntax), u"b.md", syntax), JoinPath(current, u"b.md", syntax)},
        {this->At({u"none", u".", u"b.md"}), this->At({u"none", u"b.md"})},
        {this->At({u"none", u"..", u"b.md"}), this->At({u"b.md"})},
    };
    for (const auto& c : cases) {
        std::u16string full;
        ASSERT_TRUE(this->files_.FullPath(c.path, full)) << WideToUtf8(c.path);
        EXPECT_EQ(full, c.expected) << WideToUtf8(c.path);
        EXPECT_TRUE(IsAbsolutePath(full, syntax)) << WideToUtf8(full);
    }
}

TYPED_TEST_P(FileSystemContract, ReadsTheWholeFileAndThenNothing)
{
    std::string contents;
    for (int i = 0; contents.size() < 10'000; ++i) {
        contents += "line " + std::to_string(i) + std::string("\r\n\0\xFF", 4);  // any byte, NUL included
    }
    const std::u16string path = this->At({u"long.md"});
    const std::u16string empty = this->At({u"empty.md"});
    ASSERT_TRUE(this->traits_.WriteFile(path, contents));
    ASSERT_TRUE(this->traits_.WriteFile(empty, ""));

    SystemError error = 0;
    const std::unique_ptr<ReadableFile> file = this->files_.OpenForReading(path, error);
    ASSERT_NE(file, nullptr) << error;
    std::uint64_t size = 0;
    ASSERT_TRUE(file->Size(size, error)) << error;
    EXPECT_EQ(size, contents.size());
    EXPECT_EQ(this->ReadAll(*file), contents);
    char byte = 0;
    std::size_t got = 1;
    EXPECT_TRUE(file->Read(&byte, 1, got, error));
    EXPECT_EQ(got, 0u);

    const std::unique_ptr<ReadableFile> nothing = this->files_.OpenForReading(empty, error);
    ASSERT_NE(nothing, nullptr) << error;
    ASSERT_TRUE(nothing->Size(size, error));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(this->ReadAll(*nothing), "");
}

// Reading must never block, so only regular files open. The refusal is no "missing" error: the
// path names something.
TYPED_TEST_P(FileSystemContract, OnlyRegularFilesOpen)
{
    ASSERT_TRUE(this->traits_.AddFolder(this->At({u"folder.md"})));
    std::u16string refused[2] = {this->At({u"folder.md"})};
    if (const std::optional<std::u16string> other = this->traits_.NonRegularFile()) refused[1] = *other;
    for (const std::u16string& path : refused) {
        if (path.empty()) continue;
        SCOPED_TRACE(WideToUtf8(path));
        SystemError error = 0;
        EXPECT_EQ(this->files_.OpenForReading(path, error), nullptr);
        EXPECT_FALSE(this->files_.IsMissingError(error)) << error;
        this->ExpectDescribed(error);
    }
}

// An unreadable file is still there: the core says it cannot be read, not that it is missing.
TYPED_TEST_P(FileSystemContract, AnUnreadableFileExistsButDoesNotOpen)
{
    const std::u16string path = this->At({u"locked.md"});
    ASSERT_TRUE(this->traits_.WriteFile(path, "secret"));
    if (!this->traits_.MakeUnreadable(path)) GTEST_SKIP() << "this process reads every file";

    FileAttributes attributes;
    SystemError error = 0;
    EXPECT_TRUE(this->files_.GetAttributes(path, attributes, error)) << error;
    EXPECT_EQ(this->files_.OpenForReading(path, error), nullptr);
    EXPECT_FALSE(this->files_.IsMissingError(error)) << error;
    this->ExpectDescribed(error);
}

// An editor saves or deletes the document the reader has open.
TYPED_TEST_P(FileSystemContract, AnOpenFileDoesNotKeepOthersFromWritingOrDeletingIt)
{
    const std::u16string path = this->At({u"open.md"});
    ASSERT_TRUE(this->traits_.WriteFile(path, "first"));
    SystemError error = 0;
    const std::unique_ptr<ReadableFile> file = this->files_.OpenForReading(path, error);
    ASSERT_NE(file, nullptr) << error;

    EXPECT_TRUE(this->traits_.WriteFile(path, "second version"));
    EXPECT_TRUE(this->traits_.Remove(path));
    char buffer[64];
    std::size_t got = 0;
    EXPECT_TRUE(file->Read(buffer, sizeof buffer, got, error)) << error;
}

TYPED_TEST_P(FileSystemContract, CreateFoldersMakesEveryMissingParent)
{
    const std::u16string deepest = this->At({u"a", u"b", u"c"});
    SystemError error = 0;
    ASSERT_TRUE(this->files_.CreateFolders(deepest, error)) << error;
    for (const std::u16string& folder : {this->At({u"a"}), this->At({u"a", u"b"}), deepest}) {
        FileAttributes attributes;
        ASSERT_TRUE(this->files_.GetAttributes(folder, attributes, error)) << WideToUtf8(folder);
        EXPECT_TRUE(attributes.isDirectory) << WideToUtf8(folder);
    }
    EXPECT_TRUE(this->files_.CreateFolders(deepest, error)) << error;
    EXPECT_TRUE(this->files_.CreateFolders(this->At({u"a"}), error)) << error;
}

TYPED_TEST_P(FileSystemContract, CreateFoldersFailsWhereAFileIsInTheWay)
{
    const std::u16string file = this->At({u"f"});
    ASSERT_TRUE(this->traits_.WriteFile(file, "keep"));
    for (const std::u16string& folder : {file, this->At({u"f", u"sub"})}) {
        SCOPED_TRACE(WideToUtf8(folder));
        SystemError error = 0;
        EXPECT_FALSE(this->files_.CreateFolders(folder, error));
        this->ExpectDescribed(error);
    }
    FileAttributes attributes;
    SystemError error = 0;
    ASSERT_TRUE(this->files_.GetAttributes(file, attributes, error));
    EXPECT_FALSE(attributes.isDirectory);
    EXPECT_EQ(attributes.size, 4u);
}

REGISTER_TYPED_TEST_SUITE_P(FileSystemContract, AttributesTellFilesFromFoldersAndGiveTheSize,
                            WhatDoesNotExistFailsWithAMissingError, WriteTimeFollowsTheLastWrite,
                            CanonicalPathDropsDotsAndKeepsTheStoredSpelling, LinksAreFollowed,
                            FullPathIsAbsoluteWithoutAskingWhetherItExists, ReadsTheWholeFileAndThenNothing,
                            OnlyRegularFilesOpen, AnUnreadableFileExistsButDoesNotOpen,
                            AnOpenFileDoesNotKeepOthersFromWritingOrDeletingIt, CreateFoldersMakesEveryMissingParent,
                            CreateFoldersFailsWhereAFileIsInTheWay);

}  // namespace quillory::contract

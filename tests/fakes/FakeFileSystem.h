#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace quillory::testing {

// An in-memory file system in either path syntax, with the faults a real one produces only
// rarely: sharing violations, failing size queries, reads that fail or find the file shorter.
// Paths are looked up after lexical normalisation (ignoring case in the Windows syntax) and
// report the spelling they were added with as their canonical form.
class FakeFileSystem final : public FileSystem {
public:
    // Windows error codes; the fake speaks them in both syntaxes.
    static constexpr SystemError kFileNotFound = 2;
    static constexpr SystemError kPathNotFound = 3;
    static constexpr SystemError kAccessDenied = 5;
    static constexpr SystemError kSharingViolation = 32;
    static constexpr SystemError kCrcError = 23;
    static constexpr SystemError kAlreadyExists = 183;

    struct Faults {
        std::optional<SystemError> attributes;  // GetAttributes and CanonicalPath fail with it
        std::optional<SystemError> open;
        std::optional<SystemError> size;
        std::optional<std::size_t> failReadAfter;  // bytes delivered before reads fail
        SystemError readError = kCrcError;
        std::optional<std::size_t> shrinkTo;        // the file is cut to this size once opened
        std::optional<std::uint64_t> reportedSize;  // what the size query says instead
    };

    explicit FakeFileSystem(PathSyntax syntax, std::u16string currentFolder = {});

    void AddFolder(std::u16string_view path);
    void AddFile(std::u16string_view path, std::string contents, std::uint64_t writeTime = 1);
    void Remove(std::u16string_view path);
    void SetWriteTime(std::u16string_view path, std::uint64_t writeTime);
    Faults& FaultsFor(std::u16string_view path);

    int readCalls = 0;

    PathSyntax Syntax() const override { return syntax_; }
    bool GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error) override;
    bool CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error) override;
    bool FullPath(std::u16string_view path, std::u16string& full) override;
    std::unique_ptr<ReadableFile> OpenForReading(std::u16string_view path, SystemError& error) override;
    bool CreateFolders(std::u16string_view path, SystemError& error) override;
    bool IsMissingError(SystemError error) const override;
    std::u16string DescribeError(SystemError error) const override;

private:
    struct Entry {
        std::u16string spelling;
        bool isDirectory = false;
        std::string contents;
        std::uint64_t writeTime = 0;
        Faults faults;
    };

    std::u16string Key(std::u16string_view path) const;
    Entry* Find(std::u16string_view path, SystemError& error);

    PathSyntax syntax_;
    std::u16string currentFolder_;
    std::map<std::u16string, Entry> entries_;
};

}  // namespace quillory::testing

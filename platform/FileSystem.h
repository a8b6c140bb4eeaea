#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/PathSyntax.h"

namespace quillory {

// A native error code: a Windows error code on Windows, an errno value on POSIX, or a code of
// the adapter's own that its DescribeError knows.
using SystemError = std::uint32_t;

struct FileAttributes {
    bool isDirectory = false;
    std::uint64_t writeTime = 0;  // the platform's last-write time as one number
    std::uint64_t size = 0;
};

// An open file, read from the start towards the end. Closing happens on destruction.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    [[nodiscard]] virtual bool Size(std::uint64_t& size, SystemError& error) = 0;
    // Reads up to `capacity` bytes at the current position; 0 bytes read means end of file.
    [[nodiscard]] virtual bool Read(char* buffer, std::size_t capacity, std::size_t& bytesRead, SystemError& error) = 0;
};

// The file-system services the documents subsystem uses. Paths are wide text in the syntax that
// Syntax() reports; an adapter converts at the system call.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    [[nodiscard]] virtual PathSyntax Syntax() const = 0;

    // Attributes of whatever the path names, following links.
    [[nodiscard]] virtual bool GetAttributes(std::u16string_view path, FileAttributes& attributes,
                                             SystemError& error) = 0;

    // The final path of an existing file or folder: links followed, every name spelled as stored.
    [[nodiscard]] virtual bool CanonicalPath(std::u16string_view path, std::u16string& canonical,
                                             SystemError& error) = 0;

    // The path made absolute against the current folder, without asking whether it exists.
    [[nodiscard]] virtual bool FullPath(std::u16string_view path, std::u16string& full) = 0;

    // Opens for reading without keeping other programs from writing, renaming or deleting the file.
    // Anything that is not a regular file is refused, so that reading can never block.
    [[nodiscard]] virtual std::unique_ptr<ReadableFile> OpenForReading(std::u16string_view path,
                                                                       SystemError& error) = 0;

    // Creates the folder and every missing parent. A folder that already exists is success.
    [[nodiscard]] virtual bool CreateFolders(std::u16string_view path, SystemError& error) = 0;

    // True for the codes that mean that a path does not exist (as opposed to, say, access denied).
    [[nodiscard]] virtual bool IsMissingError(SystemError error) const = 0;

    // The system's own sentence for a code, as it comes; empty when it has none.
    [[nodiscard]] virtual std::u16string DescribeError(SystemError error) const = 0;
};

}  // namespace quillory

#pragma once

#include "platform/FileSystem.h"

namespace quillory::posix {

// The file-system services over POSIX calls, with paths converted losslessly at each call.
class PosixFileSystem final : public FileSystem {
public:
    // Our own code for a path that names a pipe, socket or device: reading one could block forever.
    static constexpr SystemError kNotRegularFile = 0x10000;

    [[nodiscard]] PathSyntax Syntax() const override { return PathSyntax::Posix; }
    bool GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error) override;
    bool CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error) override;
    bool FullPath(std::u16string_view path, std::u16string& full) override;
    std::unique_ptr<ReadableFile> OpenForReading(std::u16string_view path, SystemError& error) override;
    bool CreateFolders(std::u16string_view path, SystemError& error) override;
    [[nodiscard]] bool IsMissingError(SystemError error) const override;
    [[nodiscard]] std::u16string DescribeError(SystemError error) const override;
};

}  // namespace quillory::posix

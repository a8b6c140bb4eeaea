#pragma once

#include "platform/FileSystem.h"

namespace quillory::win32 {

// The file-system services over the wide Win32 calls; codes are Windows error codes.
class Win32FileSystem final : public FileSystem {
public:
    // Our own code for a path that opens as a device or a pipe, from which a read could wait for
    // ever. Bit 29 marks codes that applications define; the system never sets it.
    static constexpr SystemError kNotRegularFile = 0x2000'0001;

    PathSyntax Syntax() const override { return PathSyntax::Windows; }
    bool GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error) override;
    bool CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error) override;
    bool FullPath(std::u16string_view path, std::u16string& full) override;
    std::unique_ptr<ReadableFile> OpenForReading(std::u16string_view path, SystemError& error) override;
    bool CreateFolders(std::u16string_view path, SystemError& error) override;
    bool IsMissingError(SystemError error) const override;
    std::u16string DescribeError(SystemError error) const override;
};

}  // namespace quillory::win32

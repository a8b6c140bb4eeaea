#include "platform/win32/Win32FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/PathRules.h"
#include "platform/win32/FinalPathName.h"
#include "platform/win32/NativeFile.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/SystemString.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

// Other programs may go on writing, renaming and deleting a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestRead = MAXDWORD;

// A path as the system takes it. One holding a NUL would be cut short there and name another
// file, so it names nothing.
std::optional<std::u16string> SystemPath(std::u16string_view path, SystemError& error)
{
    std::optional<std::u16string> systemPath = SystemString(path);
    if (!systemPath) error = ERROR_INVALID_NAME;
    return systemPath;
}

// The handle, or null with the system's code; a file's "no handle" is not null, so it is checked
// before it is owned.
UniqueHandle OpenFile(const std::u16string& path, DWORD access, DWORD flags, SystemError& error)
{
    const HANDLE file = ::CreateFileW(WideChars(path), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return nullptr;
    }
    return UniqueHandle(file);
}

bool IsFolder(const std::u16string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WideChars(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class Win32ReadableFile final : public ReadableFile {
public:
    explicit Win32ReadableFile(UniqueHandle file) : file_(std::move(file)) {}

    HANDLE Handle() const { return file_.get(); }

    bool Size(std::uint64_t& size, SystemError& error) override
    {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(file_.get(), &length)) {
            error = ::GetLastError();
            return false;
        }
        // The call succeeded, so there is no last error to report for a size below zero.
        if (length.QuadPart < 0) {
            error = ERROR_INVALID_DATA;
            return false;
        }
        size = static_cast<std::uint64_t>(length.QuadPart);
        return true;
    }

    bool Read(char* buffer, std::size_t capacity, std::size_t& bytesRead, SystemError& error) override
    {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, kLargestRead));
        DWORD got = 0;
        if (!::ReadFile(file_.get(), buffer, wanted, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        bytesRead = got;
        return true;
    }

private:
    UniqueHandle file_;
};

}  // namespace

bool Win32FileSystem::GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error)
{
    const auto systemPath = SystemPath(path, error);
    if (!systemPath) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideChars(*systemPath), GetFileExInfoStandard, &data)) {
        error = ::GetLastError();
        return false;
    }
    attributes.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    attributes.writeTime =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    attributes.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The handle only reads attributes, shares everything, and opens folders too (backup semantics),
// so asking never disturbs another program and works for both kinds.
bool Win32FileSystem::CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error)
{
    const auto systemPath = SystemPath(path, error);
    if (!systemPath) return false;
    const UniqueHandle file = OpenFile(*systemPath, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, error);
    return file && FinalPathName(file.get(), canonical, error);
}

bool Win32FileSystem::FullPath(std::u16string_view path, std::u16string& full)
{
    const auto systemPath = SystemString(path);
    if (!systemPath) return false;
    const DWORD needed = ::GetFullPathNameW(WideChars(*systemPath), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::u16string buffer(needed, u'\0');
    const DWORD length = ::GetFullPathNameW(WideChars(*systemPath), needed, WideChars(buffer), nullptr);
    // A current folder changed between the two calls can make the second one report a larger need.
    if (length == 0 || length >= needed) return false;
    buffer.resize(length);
    full = std::move(buffer);
    return true;
}

// Named pipes, consoles and other devices open like files, and a read from one can wait for
// ever; only files on a disk are read.
std::unique_ptr<ReadableFile> Win32FileSystem::OpenForReading(std::u16string_view path, SystemError& error)
{
    const auto systemPath = SystemPath(path, error);
    if (!systemPath) return nullptr;
    UniqueHandle file = OpenFile(*systemPath, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, error);
    if (!file) return nullptr;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = kNotRegularFile;
        return nullptr;
    }
    return std::make_unique<Win32ReadableFile>(std::move(file));
}

// Tries the folder itself first and climbs only while a parent is missing, so that roots, shares
// and existing folders one may not write to are never asked to be created.
bool Win32FileSystem::CreateFolders(std::u16string_view path, SystemError& error)
{
    auto systemPath = SystemPath(path, error);
    if (!systemPath) return false;
    std::vector<std::u16string> pending{std::move(*systemPath)};
    while (!pending.empty()) {
        const std::u16string& folder = pending.back();
        if (::CreateDirectoryW(WideChars(folder), nullptr)) {
            pending.pop_back();
            continue;
        }
        error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && IsFolder(folder)) {
            pending.pop_back();
            continue;
        }
        if (error != ERROR_PATH_NOT_FOUND) return false;
        std::u16string parent = ParentFolder(folder, PathSyntax::Windows);
        if (parent.empty() || parent.size() >= folder.size()) return false;
        pending.push_back(std::move(parent));
    }
    return true;
}

// Missing file or folder, missing network path or share, a name the system cannot use, and a
// folder name that is not a folder: all mean that nothing exists under the path.
bool Win32FileSystem::IsMissingError(SystemError error) const
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return true;
    default: return false;
    }
}

HANDLE NativeFileHandle(ReadableFile& file)
{
    const auto* ours = dynamic_cast<const Win32ReadableFile*>(&file);
    return ours != nullptr ? ours->Handle() : INVALID_HANDLE_VALUE;
}

std::u16string Win32FileSystem::DescribeError(SystemError error) const
{
    if (error == kNotRegularFile) return u"It is a device or a pipe, not a file on a disk.";
    return SystemMessage(error);
}

}  // namespace quillory::win32

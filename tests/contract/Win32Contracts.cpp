// The contracts run against the Windows adapter on the real system (or Wine): files in a
// temporary folder of each test, settings under a registry key of each test, never the product's.

#include <windows.h>
// sddl.h needs the declarations of windows.h before it.
#include <sddl.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/TextConversion.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32UserSystem.h"
#include "tests/contract/ClockContract.h"
#include "tests/contract/ContractNames.h"
#include "tests/contract/EnvironmentContract.h"
#include "tests/contract/FileSystemContract.h"
#include "tests/contract/SettingsStoreContract.h"
#include "tests/contract/UserSystemContract.h"

namespace quillory::contract {
namespace {

namespace fs = std::filesystem;
using win32::WideChars;

// A name no other test of this run uses, for folders, pipes and registry keys.
std::u16string UniqueName(std::u16string_view prefix)
{
    static std::atomic<unsigned> counter{0};
    return std::u16string(prefix) +
           Utf8ToWide(std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
}

class HeldHandles {
public:
    HeldHandles() = default;
    HeldHandles(const HeldHandles&) = delete;
    HeldHandles& operator=(const HeldHandles&) = delete;
    ~HeldHandles()
    {
        for (const HANDLE handle : handles_) ::CloseHandle(handle);
    }
    bool Hold(HANDLE handle)
    {
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
        handles_.push_back(handle);
        return true;
    }

private:
    std::vector<HANDLE> handles_;
};

class Win32Files {
public:
    static constexpr const char* kName = "Win32";

    Win32Files()
    {
        fs::create_directories(folder_);
        SystemError error = 0;
        if (!files_.CanonicalPath(folder_.u16string(), root_, error)) root_ = folder_.u16string();
    }
    Win32Files(const Win32Files&) = delete;
    Win32Files& operator=(const Win32Files&) = delete;
    ~Win32Files()
    {
        held_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    FileSystem& Files() { return files_; }
    std::u16string Root() const { return root_; }
    std::u16string CurrentFolder() const { return fs::current_path().u16string(); }

    // Shared as an editor shares it, so that it also works while the reader has the file open.
    bool WriteFile(std::u16string_view path, std::string_view contents)
    {
        const HANDLE file = ::CreateFileW(WideChars(std::u16string(path)), GENERIC_WRITE, kShareAll, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) &&
                        written == contents.size();
        ::CloseHandle(file);
        return ok;
    }
    bool AddFolder(std::u16string_view path) { return ::CreateDirectoryW(WideChars(std::u16string(path)), nullptr); }
    bool Remove(std::u16string_view path) { return ::DeleteFileW(WideChars(std::u16string(path))); }
    bool SetWriteTime(std::u16string_view path, std::uint32_t minutes)
    {
        const HANDLE file = ::CreateFileW(WideChars(std::u16string(path)), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const std::uint64_t ticks = kSomeMoment + std::uint64_t{minutes} * 60 * kTicksPerSecond;
        const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        const bool ok = ::SetFileTime(file, nullptr, nullptr, &time);
        ::CloseHandle(file);
        return ok;
    }
    // Another program holds the file open and shares nothing: it exists, but does not open.
    bool MakeUnreadable(std::u16string_view path)
    {
        return held_->Hold(::CreateFileW(WideChars(std::u16string(path)), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // Windows lets only privileged users, or developers in developer mode, make links; Wine 8
    // reports success without making one, so the link is looked for afterwards.
    bool AddLink(std::u16string_view link, std::u16string_view target)
    {
        const std::u16string linkPath(link);
        return ::CreateSymbolicLinkW(WideChars(linkPath), WideChars(std::u16string(target)),
                                     SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
               ::GetFileAttributesW(WideChars(linkPath)) != INVALID_FILE_ATTRIBUTES;
    }
    // A named pipe whose server never writes: a plain read from it would wait for ever.
    std::optional<std::u16string> NonRegularFile()
    {
        const std::u16string name = UniqueName(u"\\\\.\\pipe\\quillory-contract-");
        const HANDLE pipe =
            ::CreateNamedPipeW(WideChars(name), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
        if (!held_->Hold(pipe)) return std::nullopt;
        return name;
    }

private:
    static constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    static constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    static constexpr std::uint64_t kSomeMoment = 132'500'000'000'000'000;  // in 2020

    const fs::path folder_ = fs::temp_directory_path() / fs::path(UniqueName(u"quillory-contract-files-"));
    std::optional<HeldHandles> held_{std::in_place};
    win32::Win32FileSystem files_;
    std::u16string root_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FileSystemContract, Win32Files, TraitsName);

// A key of the test's own under HKEY_CURRENT_USER, removed with the test.
class RegistrySettings {
public:
    static constexpr const char* kName = "Registry";

    RegistrySettings() = default;
    RegistrySettings(const RegistrySettings&) = delete;
    RegistrySettings& operator=(const RegistrySettings&) = delete;
    ~RegistrySettings()
    {
        RestoreAccess();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, WideChars(keyPath_));
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuilloryContracts");
    }

    SettingsStore& Store() { return store_; }
    SettingsStore& Reopened() { return reopened_.emplace(keyPath_); }

    // Everyone may only read the key from now on. Where the system does not enforce that (Wine),
    // the key still opens for writing, and the case cannot be arranged.
    bool MakeUnwritable()
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, WideChars(keyPath_), 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
        originalAccess_.assign(size, 0);
        PSECURITY_DESCRIPTOR readOnly = nullptr;
        const bool changed =
            ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, originalAccess_.data(), &size) == ERROR_SUCCESS &&
            ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly,
                                                                   nullptr) &&
            ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly) == ERROR_SUCCESS;
        ::LocalFree(readOnly);
        ::RegCloseKey(key);
        if (!changed) {
            originalAccess_.clear();
            return false;
        }
        HKEY probe = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, WideChars(keyPath_), 0, KEY_SET_VALUE, &probe) == ERROR_SUCCESS) {
            ::RegCloseKey(probe);
            return false;
        }
        return true;
    }

private:
    // The owner may always change the access list, so the key can be removed afterwards.
    void RestoreAccess()
    {
        if (originalAccess_.empty()) return;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, WideChars(keyPath_), 0, WRITE_DAC, &key) != ERROR_SUCCESS) return;
        ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, originalAccess_.data());
        ::RegCloseKey(key);
    }

    const std::u16string keyPath_ = UniqueName(u"Software\\QuilloryContracts\\settings-");
    win32::RegistrySettingsStore store_{keyPath_};
    std::optional<win32::RegistrySettingsStore> reopened_;
    std::vector<BYTE> originalAccess_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SettingsStoreContract, RegistrySettings, TraitsName);

class TickClock {
public:
    static constexpr const char* kName = "Win32";
    Clock& TheClock() { return clock_; }

private:
    win32::Win32Clock clock_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ClockContract, TickClock, TraitsName);

class ProcessEnvironment {
public:
    static constexpr const char* kName = "Win32";

    ProcessEnvironment() = default;
    ProcessEnvironment(const ProcessEnvironment&) = delete;
    ProcessEnvironment& operator=(const ProcessEnvironment&) = delete;
    ~ProcessEnvironment() { ::SetEnvironmentVariableW(L"QUILLORY_CONTRACT_VARIABLE", nullptr); }

    Environment& Variables() { return environment_; }
    std::u16string UnusedName() const { return u"QUILLORY_CONTRACT_VARIABLE"; }

private:
    win32::Win32Environment environment_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, EnvironmentContract, ProcessEnvironment, TraitsName);

class DesktopUser {
public:
    static constexpr const char* kName = "Win32";
    UserSystem& User() { return user_; }
    PathSyntax Syntax() const { return PathSyntax::Windows; }
    std::u16string RunningExecutableFolder() const
    {
        wchar_t path[MAX_PATH * 4] = {};
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
        return fs::path(std::wstring(path, length)).parent_path().u16string();
    }

private:
    win32::Win32UserSystem user_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, UserSystemContract, DesktopUser, TraitsName);

}  // namespace
}  // namespace quillory::contract

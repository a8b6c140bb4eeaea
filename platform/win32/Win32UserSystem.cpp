#include "platform/win32/Win32UserSystem.h"

#include <shlobj.h>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/win32/ModuleFileName.h"
#include "platform/win32/RegistryValues.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr std::u16string_view kAppsUseLightTheme = u"AppsUseLightTheme";

}  // namespace

Win32UserSystem::Win32UserSystem(std::u16string personalizeKey) : personalizeKey_(std::move(personalizeKey)) {}

// The language of the user's interface, which the menus and dialogs of Windows speak, rather than
// the formats locale; the name stays as Windows writes it ("ja-JP").
std::string Win32UserSystem::LocaleName() const
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::LCIDToLocaleName(::GetUserDefaultUILanguage(), name, LOCALE_NAME_MAX_LENGTH, 0);
    if (length <= 0) return {};
    return WideToUtf8(FromWide(name));
}

// Windows stores 0 for dark apps; a missing value or key means light, the colour scheme of
// systems from before the choice existed. Read afresh every time: the user can switch at any moment.
bool Win32UserSystem::PrefersDarkColours() const
{
    std::uint32_t useLight = 1;
    return ReadRegistryNumber(HKEY_CURRENT_USER, personalizeKey_, kAppsUseLightTheme, useLight) && useLight == 0;
}

// The shell allocates the path even when it fails, and it is freed either way.
std::optional<std::u16string> Win32UserSystem::LocalAppDataFolder() const
{
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    const UniqueResource<void*, &CoTaskMemFree> owned(path);
    if (FAILED(result) || path == nullptr || *path == L'\0') return std::nullopt;
    return FromWide(path);
}

std::optional<std::u16string> Win32UserSystem::ExecutableFolder() const
{
    const std::u16string executable = ModuleFileName();
    if (executable.empty()) return std::nullopt;
    return ParentFolder(executable, PathSyntax::Windows);
}

}  // namespace quillory::win32

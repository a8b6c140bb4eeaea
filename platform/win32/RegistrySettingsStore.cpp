#include "platform/win32/RegistrySettingsStore.h"

#include <windows.h>

#include "platform/win32/RegistryValues.h"
#include "platform/win32/SystemString.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

using UniqueRegistryKey = UniqueResource<HKEY, &RegCloseKey>;

// One save writes through one open key; closing it ends the save. The registry keeps each value
// as it is written, so a failed write loses only that value.
class RegistrySettingsWriter final : public SettingsWriter {
public:
    explicit RegistrySettingsWriter(UniqueRegistryKey key) : key_(std::move(key)) {}

    // Stored with the terminator counted in the size, as readers of REG_SZ expect.
    bool WriteString(std::u16string_view name, std::u16string_view value) override
    {
        const auto systemName = SystemString(name);
        const std::u16string text(value);
        const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
        if (!systemName || bytes > MAXDWORD) return false;
        return ::RegSetValueExW(key_.get(), WideChars(*systemName), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
    }

    bool WriteNumber(std::u16string_view name, std::uint32_t value) override
    {
        const auto systemName = SystemString(name);
        if (!systemName) return false;
        const DWORD number = value;
        return ::RegSetValueExW(key_.get(), WideChars(*systemName), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number) == ERROR_SUCCESS;
    }

private:
    UniqueRegistryKey key_;
};

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::u16string keyPath) : keyPath_(std::move(keyPath)) {}

bool RegistrySettingsStore::ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const
{
    return ReadRegistryString(HKEY_CURRENT_USER, keyPath_, name, capacityUnits, value);
}

bool RegistrySettingsStore::ReadNumber(std::u16string_view name, std::uint32_t& value) const
{
    return ReadRegistryNumber(HKEY_CURRENT_USER, keyPath_, name, value);
}

// The key is created on the first save; until then every read finds nothing, which is a first run.
std::unique_ptr<SettingsWriter> RegistrySettingsStore::OpenForWriting()
{
    const auto systemKey = SystemString(keyPath_);
    if (!systemKey) return nullptr;
    HKEY key = nullptr;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, WideChars(*systemKey), 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return nullptr;
    return std::make_unique<RegistrySettingsWriter>(UniqueRegistryKey(key));
}

}  // namespace quillory::win32

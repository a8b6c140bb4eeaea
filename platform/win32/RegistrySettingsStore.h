#pragma once

#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

namespace quillory::win32 {

// The settings as values of one registry key under HKEY_CURRENT_USER: strings as REG_SZ, numbers
// as REG_DWORD. Every read asks the registry afresh.
class RegistrySettingsStore final : public SettingsStore {
public:
    static constexpr std::u16string_view kProductKey = u"Software\\Quillory";

    explicit RegistrySettingsStore(std::u16string keyPath = std::u16string(kProductKey));

    bool ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const override;
    bool ReadNumber(std::u16string_view name, std::uint32_t& value) const override;
    std::unique_ptr<SettingsWriter> OpenForWriting() override;

private:
    std::u16string keyPath_;
};

}  // namespace quillory::win32

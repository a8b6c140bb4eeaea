#include "platform/win32/RegistryValues.h"

#include "platform/win32/SystemString.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

constexpr std::size_t kLargestCapacityUnits = MAXDWORD / sizeof(char16_t);

}  // namespace

// The typed read converts nothing: a value of another type fails instead of being read as text,
// and the system adds a terminator to a string stored without one, which then has to fit too.
bool ReadRegistryString(HKEY root, std::u16string_view keyPath, std::u16string_view name, std::size_t capacityUnits,
                        std::u16string& value)
{
    const auto systemKey = SystemString(keyPath);
    const auto systemName = SystemString(name);
    if (!systemKey || !systemName || capacityUnits == 0 || capacityUnits > kLargestCapacityUnits) return false;
    std::u16string buffer(capacityUnits, u'\0');
    auto bytes = static_cast<DWORD>(capacityUnits * sizeof(char16_t));
    const LSTATUS status = ::RegGetValueW(root, WideChars(*systemKey), WideChars(*systemName), RRF_RT_REG_SZ, nullptr,
                                          WideChars(buffer), &bytes);
    if (status != ERROR_SUCCESS) return false;
    const std::size_t end = buffer.find(u'\0');
    if (end != std::u16string::npos) buffer.resize(end);
    value = std::move(buffer);
    return true;
}

bool ReadRegistryNumber(HKEY root, std::u16string_view keyPath, std::u16string_view name, std::uint32_t& value)
{
    const auto systemKey = SystemString(keyPath);
    const auto systemName = SystemString(name);
    if (!systemKey || !systemName) return false;
    DWORD number = 0;
    DWORD bytes = sizeof number;
    const LSTATUS status =
        ::RegGetValueW(root, WideChars(*systemKey), WideChars(*systemName), RRF_RT_REG_DWORD, nullptr, &number, &bytes);
    if (status != ERROR_SUCCESS) return false;
    value = number;
    return true;
}

}  // namespace quillory::win32

#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::win32 {

// Reads a REG_SZ value into a zeroed buffer of `capacityUnits` UTF-16 units, its terminator
// included, and gives the text up to the terminator. Fails when the key or value is missing, the
// value has another type, or it does not fit.
bool ReadRegistryString(HKEY root, std::u16string_view keyPath, std::u16string_view name, std::size_t capacityUnits,
                        std::u16string& value);

// Reads a REG_DWORD value; fails when the key or value is missing or the value has another type.
bool ReadRegistryNumber(HKEY root, std::u16string_view keyPath, std::u16string_view name, std::uint32_t& value);

}  // namespace quillory::win32

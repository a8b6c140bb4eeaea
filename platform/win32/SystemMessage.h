#pragma once

#include <cstdint>
#include <string>

namespace quillory::win32 {

// The system's own sentence for a Windows error code in the user's language, as the system wrote
// it (line breaks included); empty when the system has none.
std::u16string SystemMessage(std::uint32_t code);

}  // namespace quillory::win32

#pragma once

#include <cstdint>
#include <string_view>

namespace quillory {

// Every copy of the program registers its main window under this class; a later launch looks for
// it to find the primary instance.
inline constexpr std::u16string_view kMainWindowClassName = u"Quillory.Reader.Window";

// A length given at 96 DPI in pixels at `dpi`, rounded to the nearest pixel.
std::int32_t ScaleForDpi(std::int32_t length, std::uint32_t dpi);

}  // namespace quillory

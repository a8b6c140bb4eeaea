#pragma once

#include <string_view>

namespace quillory {

// How the page presents a "status" notice.
inline constexpr std::string_view kInfoTone = "info";
inline constexpr std::string_view kWarningTone = "warning";
inline constexpr std::string_view kErrorTone = "error";

}  // namespace quillory

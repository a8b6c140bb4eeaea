#pragma once

#include <string_view>

namespace quillory {

// The reader page is served under the application host; each registered document folder under
// "d" + its id + the document host suffix. Both are private names under the reserved "invalid"
// top-level domain, so they can never reach a real server.
inline constexpr std::string_view kApplicationHostName = "app.quillory.invalid";
inline constexpr std::string_view kDocumentHostSuffix = ".docs.quillory.invalid";

}  // namespace quillory

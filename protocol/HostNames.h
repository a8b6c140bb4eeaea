#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// The reader page is served under the application host; each registered document folder under
// "d" + its id + the document host suffix. Both are private names under the reserved "invalid"
// top-level domain, so they can never reach a real server.
inline constexpr std::string_view kApplicationHostName = "app.quillory.invalid";
inline constexpr std::string_view kDocumentHostSuffix = ".docs.quillory.invalid";

// The host name of a document folder registration: "d12.docs.quillory.invalid" for id 12.
std::string DocumentHostName(std::uint32_t folderId);

}  // namespace quillory

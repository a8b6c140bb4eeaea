#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// A request URL under a document host, taken apart: "https://d12.docs.quillory.invalid/img/a.png?v=2"
// gives id 12 and the path "img/a.png". Letters of the scheme, label and suffix may be in any case.
// Fails for anything that is not a document host of a possible registration.
[[nodiscard]] bool ParseDocumentUrl(std::u16string_view url, std::uint32_t& id, std::u16string& path);

}  // namespace quillory

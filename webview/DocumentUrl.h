#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/PathSyntax.h"

namespace quillory {

// A request URL under a document host, taken apart: "https://d12.docs.quillory.invalid/img/a.png?v=2"
// gives id 12 and the path "img/a.png". Letters of the scheme, label and suffix may be in any case.
// Fails for anything that is not a document host of a possible registration.
bool ParseDocumentUrl(std::u16string_view url, std::uint32_t& id, std::u16string& path);

// A URL path percent-decoded (as UTF-8, strictly) and written with the syntax's separator. An empty
// path decodes to an empty one; a bad escape or bytes that are not UTF-8 fail.
bool DecodeUrlPath(std::u16string_view path, PathSyntax syntax, std::u16string& decoded);

}  // namespace quillory

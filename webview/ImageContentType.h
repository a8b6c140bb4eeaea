#pragma once

#include <string_view>

#include "base/PathSyntax.h"

namespace quillory {

// The Content-Type of an image the document hosts serve, by the path's extension in any case;
// empty for every other file.
std::u16string_view ImageContentType(std::u16string_view path, PathSyntax syntax);

}  // namespace quillory

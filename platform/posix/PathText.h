#pragma once

#include <string>
#include <string_view>

namespace quillory::posix {

// Linux file names are bytes. The core holds them as wide text: valid UTF-8 is decoded, and each
// byte that is not part of a valid sequence becomes the lone surrogate U+DC80..U+DCFF, so that
// every name survives the trip there and back unchanged.
std::u16string WideFromPathBytes(std::string_view bytes);
std::string PathBytesFromWide(std::u16string_view text);

}  // namespace quillory::posix

#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Strict: any invalid sequence (stray continuation, overlong form, encoded surrogate, value above
// U+10FFFF, truncated sequence) or an input over 2,147,483,647 bytes gives empty text.
std::u16string Utf8ToWide(std::string_view bytes);

// Lenient: an unpaired surrogate becomes U+FFFD. Empty for an input over 2,147,483,647 units.
std::string WideToUtf8(std::u16string_view text);

}  // namespace quillory

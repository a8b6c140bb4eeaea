#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::posix {

// A per-user base folder: the variable's value when it holds an absolute path, otherwise
// $HOME/fallback ("$HOME/.config" for XDG_CONFIG_HOME). Nothing when neither is usable.
std::optional<std::u16string> XdgBaseFolder(const char* variable, std::string_view fallbackUnderHome);

}  // namespace quillory::posix

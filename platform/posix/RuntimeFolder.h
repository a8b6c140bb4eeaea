#pragma once

#include <optional>
#include <string>

namespace quillory::posix {

// The user's private folder for sockets and locks: $XDG_RUNTIME_DIR, else /tmp/quillory-<uid>
// created 0700. Either must be a real folder owned by this user that no one else can enter, or a
// stranger could answer in the primary's place; nothing when neither is.
std::optional<std::string> UserRuntimeFolder();

}  // namespace quillory::posix

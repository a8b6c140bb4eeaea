#pragma once

#include <optional>
#include <string>

namespace quillory::posix {

// The user's private folder for sockets and locks: $XDG_RUNTIME_DIR, else the fallback folder
// below, created 0700. Either must be a real folder owned by this user that no one else can enter,
// or a stranger could answer in the primary's place; nothing when neither is.
std::optional<std::string> UserRuntimeFolder();

// quillory-<uid> in the temporary folder ($TMPDIR when it is absolute, else /tmp). Anyone may
// have made it first, so it is trusted only as UserRuntimeFolder checks it.
std::string FallbackRuntimeFolder();

}  // namespace quillory::posix

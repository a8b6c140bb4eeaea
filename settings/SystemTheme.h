#pragma once

#include "platform/UserSystem.h"

namespace quillory {

// The desktop asks applications for dark colours. Read afresh on every call: the user may switch
// while the reader runs, and the window follows on the next setting change.
bool SystemUsesDarkTheme(const UserSystem& user);

}  // namespace quillory

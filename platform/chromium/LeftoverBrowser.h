#pragma once

#include <string>

namespace quillory::chromium {

// Ends a browser that still holds the profile in `userDataFolder` after the reader that started it
// was killed, so that the browser started now can take the profile. Does nothing when no such
// browser is there.
void EndLeftoverBrowser(const std::string& userDataFolder);

}  // namespace quillory::chromium

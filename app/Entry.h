#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace quillory {

// The whole life of the process on the platform an adapter's main provides: the single-instance
// decision, the main window, the documents on the command line, the web view and the event loop.
// `arguments` are the process's arguments with the program as argument 0. Returns the exit code:
// 0 after a hand-off or a normal end, 1 when the main window cannot be created.
int RunQuillory(Platform& platform, const std::vector<std::u16string>& arguments, ShowCommand show);

}  // namespace quillory

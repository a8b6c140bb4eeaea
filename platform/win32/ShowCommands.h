#pragma once

#include "platform/Window.h"

namespace quillory::win32 {

// The show command the process was started with, as the core knows it.
ShowCommand ShowCommandFromSystem(int showCommand);

// The system's show command for the core's: the one the process was started with whenever it means
// the same (so a shortcut's "minimized, not activated" stays that), else the plain one.
int SystemShowCommand(ShowCommand command, int startShowCommand);

}  // namespace quillory::win32

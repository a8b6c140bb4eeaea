/*
 * Translates show commands both ways; the way back runs the start command through the first
 * translation to see whether it can be kept.
 */
#include "platform/win32/ShowCommands.h"

#include <windows.h>

namespace quillory::win32 {

ShowCommand ShowCommandFromSystem(int showCommand)
{
    switch (showCommand) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: return ShowCommand::Minimized;
    case SW_SHOWMAXIMIZED: return ShowCommand::Maximized;
    default: return ShowCommand::Normal;
    }
}

int SystemShowCommand(ShowCommand command, int startShowCommand)
{
    // Started with SW_SHOWMINNOACTIVE, a request for Minimized returns that same command, while
    // one for Maximized goes on to SW_SHOWMAXIMIZED.
    if (ShowCommandFromSystem(startShowCommand) == command) return startShowCommand;
    switch (command) {
    case ShowCommand::Minimized: return SW_SHOWMINIMIZED;
    case ShowCommand::Maximized: return SW_SHOWMAXIMIZED;
    case ShowCommand::Normal: break;
    }
    return SW_SHOWNORMAL;
}

}  // namespace quillory::win32

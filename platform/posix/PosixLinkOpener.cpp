#include "platform/posix/PosixLinkOpener.h"

#include "base/TextConversion.h"

namespace quillory::posix {

// The target is one element of the argument vector, so no shell ever sees it; one that could pass
// for an option is refused. Success means the opener started: it reports nothing useful about the
// program it starts in turn, so its exit is only collected.
bool PosixLinkOpener::OpenWithSystem(Window*, std::u16string_view target)
{
    if (target.empty() || target.front() == u'-') return false;
    StartedProcess opener;
    if (StartProcess({"xdg-open", WideToUtf8(target)}, {}, opener) != 0) return false;
    reaper_.Reap(opener.pid);
    return true;
}

}  // namespace quillory::posix

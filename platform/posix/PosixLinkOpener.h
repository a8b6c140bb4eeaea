#pragma once

#include "platform/LinkOpener.h"
#include "platform/posix/ChildProcess.h"

namespace quillory::posix {

// Hands links to xdg-open, the desktop's opener.
class PosixLinkOpener final : public LinkOpener {
public:
    explicit PosixLinkOpener(EventLoop& loop) : reaper_(loop) {}
    bool OpenWithSystem(Window* owner, std::u16string_view target) override;

private:
    ChildReaper reaper_;
};

}  // namespace quillory::posix

#pragma once

#include <cstdint>
#include <string>

#include "state/FileStamp.h"

namespace quillory {

// One open document.
struct DocumentTab {
    std::uint32_t id = 0;  // never 0
    std::u16string path;
    std::u16string folder;
    std::u16string name;
    std::uint32_t folderId = 0;  // its DocumentFolder registration; 0 = none
    bool documentShown = false;  // false: an error view, or never loaded
    FileStamp shownStamp;
    FileStamp pendingStamp;  // valid while a change waits to settle
    std::uint64_t pendingSince = 0;
    bool missingNoticeShown = false;
    // valid: this version of the file ran past the render's budget on a refresh; it is not
    // rendered again until the file changes, since it would only run past it again
    FileStamp refusedStamp;
    // valid: the page's renderer failed twice in a row while this version was shown; it is shown
    // as an error until the file changes, so that the page is not made again only to fail again
    FileStamp pageFailedStamp;
};

// A folder that backs at least one shown tab, reachable under its own document host name.
struct DocumentFolder {
    std::u16string folder;
    std::uint32_t id = 0;  // never 0
    std::int32_t useCount = 0;
};

}  // namespace quillory

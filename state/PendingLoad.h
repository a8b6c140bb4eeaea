#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/IsolatedRunner.h"
#include "state/FileStamp.h"
#include "state/LoadedDocument.h"

namespace quillory {

// A tab's load whose render is still running apart. Only the newest load is kept: a later one
// replaces it, and its render's result is taken only while the tab is still the active one.
//
// A load started before the page was ready (`ahead`) shows nothing by itself: its result waits
// here (`rendered`) until the first load of that tab takes it, or is dropped by any other load.
struct PendingLoad {
    // A load of the tab, shown when its render ends.
    static PendingLoad Shown(std::uint32_t tabId, bool isRefresh, const FileStamp& stamp, LoadedDocument document)
    {
        PendingLoad load;
        load.tabId = tabId;
        load.isRefresh = isRefresh;
        load.stamp = stamp;
        load.document = std::move(document);
        return load;
    }

    // A load ahead of the page, kept for the tab's first load.
    static PendingLoad Ahead(std::uint32_t tabId, const FileStamp& stamp, LoadedDocument document)
    {
        PendingLoad load = Shown(tabId, false, stamp, std::move(document));
        load.ahead = true;
        return load;
    }

    std::uint32_t tabId = 0;
    std::uint64_t generation = 0;
    bool isRefresh = false;
    bool ahead = false;
    std::optional<IsolatedOutcome> rendered;
    FileStamp stamp;
    LoadedDocument document;         // read, not yet rendered
    std::u16string noticeAfterLoad;  // a warning that follows the load's own messages
    std::unique_ptr<IsolatedTask> task;
};

}  // namespace quillory

#include "base/PathRules.h"
#include "state/FileStamp.h"
#include "state/QuilloryApp.h"
#include "state/StatusTones.h"
#include "tabs/TabTexts.h"

namespace quillory {

namespace {

// A changed stamp must be seen unchanged again this long after it was first seen before the
// file is read: editors that write in pieces are not caught half way.
constexpr std::uint64_t kSettleMilliseconds = 350;

}  // namespace

// Only the active tab is watched, with one attribute query per poll and no file kept open. A
// tab activated later is read afresh anyway.
void QuilloryApp::PollActiveTab()
{
    // Before the page is ready nothing is shown that could be refreshed; "ready" loads the tab.
    if (!pageReady) return;
    DocumentTab* tab = FindTab(activeTabId);
    if (tab == nullptr || !IsMarkdownPath(tab->path, instance.files.Syntax())) return;
    // A load still rendering is not started again; a change made meanwhile is seen once it is done.
    if (pendingLoad && pendingLoad->tabId == tab->id) return;

    const FileStamp stamp = CurrentFileStamp(instance.files, tab->path);
    if (!stamp.valid) {
        // Told once per absence, and only while a document is on screen to be kept.
        if (!tab->documentShown || tab->missingNoticeShown) return;
        tab->missingNoticeShown = true;
        SendStatus(kFileMissing, kWarningTone);
        return;
    }
    tab->missingNoticeShown = false;

    // The version on screen, or one whose render was refused: nothing to load until it changes.
    const bool refused = tab->refusedStamp.valid && tab->refusedStamp.SameFileVersion(stamp);
    if (refused || (tab->shownStamp.valid && tab->shownStamp.SameFileVersion(stamp))) {
        tab->pendingStamp.valid = false;
        return;
    }
    const std::uint64_t now = instance.clock.TickCount();
    if (tab->pendingStamp.valid && tab->pendingStamp.SameFileVersion(stamp)) {
        // A tab on an error view has nothing to keep, so its file is loaded afresh.
        if (now - tab->pendingSince >= kSettleMilliseconds) LoadTab(*tab, tab->documentShown);
        return;
    }
    tab->pendingStamp = stamp;
    tab->pendingSince = now;
}

}  // namespace quillory

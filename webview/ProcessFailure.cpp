#include "state/FileStamp.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::uint64_t kFailureWindowMilliseconds = 60'000;
constexpr std::uint32_t kFailuresHandledPerWindow = 3;

}  // namespace

// A crashed browser or page is brought back at most three times a minute, so that a document
// that crashes the renderer every time cannot keep the reader restarting it forever. Other kinds
// (an unresponsive page, a GPU or utility process) recover by themselves and are not counted.
void QuilloryApp::HandleProcessFailed(ProcessFailedArgs& args)
{
    const ProcessFailedKind kind = args.Kind();
    if (kind != ProcessFailedKind::BrowserProcessExited && kind != ProcessFailedKind::RenderProcessExited) return;

    const std::uint64_t now = instance.clock.TickCount();
    if (now - failureWindowStart > kFailureWindowMilliseconds) {
        failureWindowStart = now;
        failureCount = 0;
    }
    if (++failureCount > kFailuresHandledPerWindow) return;

    if (kind == ProcessFailedKind::RenderProcessExited) {
        NoteDocumentOnFailedPage();
        NavigateToReaderPage();
        return;
    }
    // The runtime is inside its own callback here: the view is torn down later, from the loop.
    if (hwnd != nullptr) hwnd->Post(AppMessage::RecreateWebView);
}

// A document that makes the page's renderer fail (a diagram that grows past memory) would do so
// each time the page comes back with it. When the renderer fails twice in a row on the same
// version of the active tab's document, that version is shown as an error instead, and the page
// comes back for the other tabs.
void QuilloryApp::NoteDocumentOnFailedPage()
{
    DocumentTab* tab = FindTab(activeTabId);
    if (tab == nullptr || !tab->documentShown || !tab->shownStamp.valid) {
        pageFailureTabId = 0;
        return;
    }
    if (pageFailureTabId == tab->id && pageFailureStamp.SameFileVersion(tab->shownStamp)) {
        tab->pageFailedStamp = tab->shownStamp;
        pageFailureTabId = 0;
        return;
    }
    pageFailureTabId = tab->id;
    pageFailureStamp = tab->shownStamp;
}

// The tabs and the active tab survive; the folder registrations do not, so the new view reaches
// every folder under a host name the old one never knew.
void QuilloryApp::RecreateWebView()
{
    if (controller != nullptr) controller->Close();
    webView.reset();
    controller.reset();
    environment.reset();
    pageReady = false;
    readerPageRequested = false;

    documentFolders.clear();
    for (DocumentTab& tab : tabs) tab.folderId = 0;

    InitializeWebView();
}

}  // namespace quillory

#include "app/QuilloryApp.h"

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
        NavigateToReaderPage();
        return;
    }
    // The runtime is inside its own callback here: the view is torn down later, from the loop.
    if (hwnd != nullptr) hwnd->Post(AppMessage::RecreateWebView);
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

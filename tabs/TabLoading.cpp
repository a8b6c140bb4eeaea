#include "app/QuilloryApp.h"
#include "base/PathRules.h"
#include "documents/LoadedDocument.h"
#include "protocol/StatusTones.h"
#include "tabs/FileStamp.h"
#include "tabs/TabTexts.h"

namespace quillory {

// A first load replaces the view with the document or an error view. A refresh replaces it only
// with a complete new document: while the file is half written or unreadable the last complete
// view stays and the user is warned; the next polls see the file as changed again and retry.
void QuilloryApp::LoadTab(DocumentTab& tab, bool isRefresh)
{
    FileSystem& files = instance.files;
    tab.pendingStamp.valid = false;

    if (!IsMarkdownPath(tab.path, files.Syntax())) {
        if (isRefresh) {
            SendStatus(kOnlyMarkdownReloads, kWarningTone);
            return;
        }
        tab.documentShown = false;
        tab.shownStamp = {};
        ReleaseDocumentFolder(tab);
        UpdateWindowTitle();
        SendError(tab, kNotMarkdownError);
        return;
    }

    // Taken before reading, so that a change made during the read is seen by the next poll.
    const FileStamp stamp = CurrentFileStamp(files, tab.path);
    LoadedDocument document = LoadDocument(files, tab.path);
    if (!document.ok && isRefresh) {
        SendStatus(kRefreshFailed, kWarningTone);
        return;
    }

    tab.path = std::move(document.path);
    tab.folder = std::move(document.folder);
    tab.name = std::move(document.name);
    tab.documentShown = document.ok;
    tab.shownStamp = stamp;
    tab.missingNoticeShown = false;
    UpdateWindowTitle();

    if (document.ok) {
        AcquireDocumentFolder(tab);
        SendDocument(tab, document);
        return;
    }
    ReleaseDocumentFolder(tab);
    SendError(tab, document.message);
}

}  // namespace quillory

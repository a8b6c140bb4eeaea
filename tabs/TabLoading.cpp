#include "app/QuilloryApp.h"
#include "base/PathRules.h"
#include "documents/IsolatedRendering.h"
#include "documents/LoadedDocument.h"
#include "protocol/StatusTones.h"
#include "tabs/FileStamp.h"
#include "tabs/TabTexts.h"

namespace quillory {

// A first load replaces the view with the document or an error view. A refresh replaces it only
// with a complete new document: while the file is half written or unreadable the last complete
// view stays and the user is warned; the next polls see the file as changed again and retry.
//
// The file is read here, but rendered apart from the loop where the platform can, since a hostile
// document can keep md4c busy for minutes; the load finishes when the render comes back. A newer
// load abandons an older one still rendering.
void QuilloryApp::LoadTab(DocumentTab& tab, bool isRefresh)
{
    FileSystem& files = instance.files;
    tab.pendingStamp.valid = false;
    pendingLoad.reset();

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
    LoadedDocument document;
    DocumentBytes bytes;
    if (!ReadDocumentToLoad(files, tab.path, document, bytes)) {
        FinishLoadTab(tab, isRefresh, stamp, document);
        return;
    }
    IsolatedRunner* runner = instance.isolatedRunner;
    if (runner == nullptr) {
        TakeRenderedDocument(document, RenderMarkdown(std::move(bytes)));
        FinishLoadTab(tab, isRefresh, stamp, document);
        return;
    }

    const std::uint64_t generation = ++loadGeneration;
    const std::uint64_t budget = RenderCpuBudgetMilliseconds(bytes.size());
    pendingLoad.emplace(PendingLoad{tab.id, generation, isRefresh, stamp, std::move(document), {}, nullptr});
    std::unique_ptr<IsolatedTask> task = runner->Run(
        MakeRenderJob(std::move(bytes)), budget,
        [this, generation](IsolatedOutcome outcome) { OnDocumentRendered(generation, std::move(outcome)); });
    if (pendingLoad && pendingLoad->generation == generation) pendingLoad->task = std::move(task);
}

// The render of a load that was replaced, or of a tab closed or no longer shown, is dropped.
void QuilloryApp::OnDocumentRendered(std::uint64_t generation, IsolatedOutcome outcome)
{
    if (!pendingLoad || pendingLoad->generation != generation) return;
    PendingLoad load = std::move(*pendingLoad);
    pendingLoad.reset();
    DocumentTab* tab = FindTab(load.tabId);
    if (tab == nullptr || tab->id != activeTabId) return;

    TakeRenderedDocument(load.document, RenderResultOf(std::move(outcome)));
    FinishLoadTab(*tab, load.isRefresh, load.stamp, load.document);
    if (!load.noticeAfterLoad.empty()) SendStatus(load.noticeAfterLoad, kWarningTone);
}

void QuilloryApp::FinishLoadTab(DocumentTab& tab, bool isRefresh, const FileStamp& stamp, LoadedDocument& document)
{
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

void QuilloryApp::SendStatusAfterLoad(std::u16string_view message)
{
    if (pendingLoad && pendingLoad->tabId == activeTabId) {
        pendingLoad->noticeAfterLoad = message;
        return;
    }
    SendStatus(message, kWarningTone);
}

}  // namespace quillory

#include "base/PathRules.h"
#include "documents/DocumentLoading.h"
#include "documents/IsolatedRendering.h"
#include "state/FileStamp.h"
#include "state/QuilloryApp.h"
#include "state/StatusTones.h"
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
    if (TakeLoadRenderedAhead(tab, isRefresh)) return;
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

    pendingLoad.emplace(PendingLoad::Shown(tab.id, isRefresh, stamp, std::move(document)));
    RenderPendingLoad(*runner, std::move(bytes));
}

void QuilloryApp::RenderPendingLoad(IsolatedRunner& runner, DocumentBytes bytes)
{
    const std::uint64_t generation = ++loadGeneration;
    pendingLoad->generation = generation;
    const std::uint64_t budget = RenderCpuBudgetMilliseconds(bytes.size());
    std::unique_ptr<IsolatedTask> task =
        runner.Run(MakeRenderJob(std::move(bytes)), budget,
                   [this, generation](IsolatedOutcome outcome) { OnDocumentRendered(generation, std::move(outcome)); });
    if (pendingLoad && pendingLoad->generation == generation) pendingLoad->task = std::move(task);
}

// Whether the load under way was started ahead for this tab from the version of its file on disk.
bool QuilloryApp::RenderedAheadFrom(const DocumentTab& tab, const FileStamp& stamp) const
{
    return pendingLoad && pendingLoad->ahead && pendingLoad->tabId == tab.id && stamp.valid &&
           stamp.SameFileVersion(pendingLoad->stamp);
}

// While the browser starts, which takes a second or more, the file of the tab to be shown first is
// read and rendered, so that a large document is ready when the page is. Not before the browser has
// been asked for, whose start the read would otherwise delay. Only a render apart from the loop is
// started ahead; nothing is sent, and a file that cannot be loaded is left for the first load to
// report.
void QuilloryApp::RenderActiveTabAhead()
{
    DocumentTab* tab = FindTab(activeTabId);
    IsolatedRunner* runner = instance.isolatedRunner;
    if (!browserStarting || pageReady || tab == nullptr || runner == nullptr ||
        !IsMarkdownPath(tab->path, instance.files.Syntax()))
        return;
    const FileStamp stamp = CurrentFileStamp(instance.files, tab->path);
    if (RenderedAheadFrom(*tab, stamp)) return;
    pendingLoad.reset();
    LoadedDocument document;
    DocumentBytes bytes;
    if (!stamp.valid || !ReadDocumentToLoad(instance.files, tab->path, document, bytes)) return;
    pendingLoad.emplace(PendingLoad::Ahead(tab->id, stamp, std::move(document)));
    RenderPendingLoad(*runner, std::move(bytes));
}

// A first load of the tab rendered ahead takes that render, finished or still running, when the
// file is still the version that was read; otherwise the file is loaded afresh.
bool QuilloryApp::TakeLoadRenderedAhead(DocumentTab& tab, bool isRefresh)
{
    if (isRefresh || !pendingLoad || !pendingLoad->ahead) return false;
    if (!RenderedAheadFrom(tab, CurrentFileStamp(instance.files, tab.path))) return false;
    pendingLoad->ahead = false;
    if (!pendingLoad->rendered) return true;
    PendingLoad load = std::move(*pendingLoad);
    pendingLoad.reset();
    IsolatedOutcome outcome = std::move(*load.rendered);
    FinishRenderedLoad(std::move(load), std::move(outcome));
    return true;
}

// The render of a load that was replaced, or of a tab closed or no longer shown, is dropped.
void QuilloryApp::OnDocumentRendered(std::uint64_t generation, IsolatedOutcome outcome)
{
    if (!pendingLoad || pendingLoad->generation != generation) return;
    if (pendingLoad->ahead) {
        pendingLoad->rendered = std::move(outcome);
        return;
    }
    PendingLoad load = std::move(*pendingLoad);
    pendingLoad.reset();
    FinishRenderedLoad(std::move(load), std::move(outcome));
}

void QuilloryApp::FinishRenderedLoad(PendingLoad load, IsolatedOutcome outcome)
{
    DocumentTab* tab = FindTab(load.tabId);
    if (tab == nullptr || tab->id != activeTabId) return;

    // A render that did not finish ran past its budget (or crashed): the same bytes would do so
    // again, so a refresh remembers the version instead of trying it on every other poll.
    const bool refused = !outcome.finished;
    TakeRenderedDocument(load.document, RenderResultOf(std::move(outcome)));
    if (refused && load.isRefresh) {
        tab->refusedStamp = load.stamp;
        SendStatus(kRefreshRefused, kWarningTone);
    } else {
        FinishLoadTab(*tab, load.isRefresh, load.stamp, load.document);
    }
    if (!load.noticeAfterLoad.empty()) SendStatus(load.noticeAfterLoad, kWarningTone);
}

void QuilloryApp::FinishLoadTab(DocumentTab& tab, bool isRefresh, const FileStamp& stamp, LoadedDocument& document)
{
    if (document.ok && tab.pageFailedStamp.valid && tab.pageFailedStamp.SameFileVersion(stamp)) {
        document.ok = false;
        document.message = kPageFailedError;
    } else if (document.ok) {
        tab.pageFailedStamp = {};
    }
    if (!document.ok && isRefresh) {
        SendStatus(kRefreshFailed, kWarningTone);
        return;
    }

    tab.path = std::move(document.path);
    tab.folder = std::move(document.folder);
    tab.name = std::move(document.name);
    tab.documentShown = document.ok;
    tab.shownStamp = stamp;
    tab.refusedStamp = {};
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

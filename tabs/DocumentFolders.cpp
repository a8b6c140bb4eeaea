#include <algorithm>
#include <utility>

#include "base/PathRules.h"
#include "state/QuilloryApp.h"

namespace quillory {

// Tabs in one folder share one registration and so one document host name. A folder that is
// registered again after its last tab left gets a new id, so the page cannot reach it through a
// host name it was given for an earlier registration.
void QuilloryApp::AcquireDocumentFolder(DocumentTab& tab)
{
    const PathSyntax syntax = instance.files.Syntax();
    if (tab.folderId != 0) {
        const DocumentFolder* held = FindDocumentFolder(tab.folderId);
        if (held != nullptr && PathsEqual(held->folder, tab.folder, syntax)) return;
        ReleaseDocumentFolder(tab);
    }
    auto found = std::find_if(documentFolders.begin(), documentFolders.end(), [&](const DocumentFolder& registered) {
        return PathsEqual(registered.folder, tab.folder, syntax);
    });
    if (found == documentFolders.end()) {
        documentFolders.push_back({tab.folder, nextFolderId++, 0});
        found = std::prev(documentFolders.end());
    }
    ++found->useCount;
    tab.folderId = found->id;
}

void QuilloryApp::ReleaseDocumentFolder(DocumentTab& tab)
{
    if (tab.folderId == 0) return;
    const std::uint32_t id = std::exchange(tab.folderId, 0);
    const auto found = std::find_if(documentFolders.begin(), documentFolders.end(),
                                    [id](const DocumentFolder& registered) { return registered.id == id; });
    if (found == documentFolders.end()) return;
    if (--found->useCount <= 0) documentFolders.erase(found);
}

const DocumentFolder* QuilloryApp::FindDocumentFolder(std::uint32_t id) const
{
    const auto found = std::find_if(documentFolders.begin(), documentFolders.end(),
                                    [id](const DocumentFolder& registered) { return registered.id == id; });
    return found == documentFolders.end() ? nullptr : &*found;
}

}  // namespace quillory

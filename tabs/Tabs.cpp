#include <algorithm>

#include "base/PathRules.h"
#include "platform/FullPath.h"
#include "state/QuilloryApp.h"
#include "tabs/TabTexts.h"

namespace quillory {

// Paths are compared in their normalised form, so the same file opened twice, or with other
// letter case where the file system ignores case, reuses its tab. Files are neither checked nor
// read here: the load of the active tab reports what is wrong with them.
void QuilloryApp::OpenPaths(const std::vector<std::u16string>& paths)
{
    const PathSyntax syntax = instance.files.Syntax();
    std::uint32_t chosenId = 0;
    for (const std::u16string& requested : paths) {
        if (requested.empty()) continue;
        std::u16string path = NormalizeFullPath(instance.files, requested);
        const auto open = std::find_if(tabs.begin(), tabs.end(),
                                       [&](const DocumentTab& tab) { return PathsEqual(tab.path, path, syntax); });
        if (open != tabs.end()) {
            chosenId = open->id;
            continue;
        }
        DocumentTab tab;
        tab.id = nextTabId++;
        tab.name = FileNamePart(path, syntax);
        tab.folder = ParentFolder(path, syntax);
        tab.path = std::move(path);
        tabs.push_back(std::move(tab));
        chosenId = tabs.back().id;
    }
    ActivateTab(chosenId);
}

// Before the page is ready only the title changes and the file is rendered ahead; the page is sent
// everything on "ready".
// Activating the active tab again reloads it.
void QuilloryApp::ActivateTab(std::uint32_t id)
{
    if (FindTab(id) == nullptr) return;
    activeTabId = id;
    UpdateWindowTitle();
    if (!pageReady) {
        RenderActiveTabAhead();
        return;
    }
    SendTabs();
    ShowActiveTab();
}

// When the active tab closes, the tab that followed it takes its place, or the new last tab when
// it was the last one.
void QuilloryApp::CloseTab(std::uint32_t id)
{
    const auto found = std::find_if(tabs.begin(), tabs.end(), [id](const DocumentTab& tab) { return tab.id == id; });
    if (found == tabs.end()) return;
    const auto position = static_cast<std::size_t>(found - tabs.begin());
    const bool wasActive = id == activeTabId;
    if (pendingLoad && pendingLoad->tabId == id) pendingLoad.reset();
    ReleaseDocumentFolder(*found);
    tabs.erase(found);
    if (!wasActive) {
        SendTabs();
        return;
    }
    activeTabId = tabs.empty() ? 0 : tabs[std::min(position, tabs.size() - 1)].id;
    UpdateWindowTitle();
    SendTabs();
    ShowActiveTab();
}

// Showing a tab always reads its file again, so changes made while it was in the background
// appear without waiting for the watcher.
void QuilloryApp::ShowActiveTab()
{
    if (DocumentTab* active = FindTab(activeTabId)) {
        LoadTab(*active, false);
        return;
    }
    UpdateWindowTitle();
    SendEmpty();
}

void QuilloryApp::UpdateWindowTitle()
{
    if (hwnd == nullptr) return;
    const DocumentTab* active = FindTab(activeTabId);
    if (active == nullptr || active->name.empty()) {
        hwnd->SetTitle(kProductTitle);
        return;
    }
    hwnd->SetTitle(active->name + std::u16string(kTitleSuffix));
}

DocumentTab* QuilloryApp::FindTab(std::uint32_t id)
{
    const auto found = std::find_if(tabs.begin(), tabs.end(), [id](const DocumentTab& tab) { return tab.id == id; });
    return found == tabs.end() ? nullptr : &*found;
}

}  // namespace quillory

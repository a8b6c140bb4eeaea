#include <algorithm>
#include <array>

#include "base/CaseMapping.h"
#include "base/PathRules.h"
#include "base/UrlPath.h"
#include "platform/FullPath.h"
#include "state/QuilloryApp.h"
#include "state/StatusTones.h"

namespace quillory {

namespace {

constexpr std::size_t kMaxLinkUnits = 8192;
constexpr std::array<std::u16string_view, 3> kExternalSchemes = {u"https://", u"http://", u"mailto:"};

constexpr std::u16string_view kNotUtf8Path = u"That local link is not a valid UTF-8 path.";
constexpr std::u16string_view kAbsoluteBlocked = u"Absolute local links are blocked for safety.";
constexpr std::u16string_view kMarkdownOnly =
    u"Quillory opens local Markdown links only. Images still display inside the document.";
constexpr std::u16string_view kLinkedFileMissing = u"That linked Markdown file could not be found.";

// Only ASCII letters fold: a scheme spelled with look-alike letters from elsewhere is no scheme.
bool HasExternalScheme(std::u16string_view target)
{
    return std::any_of(kExternalSchemes.begin(), kExternalSchemes.end(), [&](std::u16string_view scheme) {
        return target.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), target.begin(),
                                                            [](char16_t a, char16_t b) { return a == LowerAscii(b); });
    });
}

}  // namespace

// The target comes as the document wrote it. Web and mail links go to the system; everything else
// must be a relative link to a Markdown file that exists, and the tests run in this order so that
// the first one that fails decides the notice. Relative links may climb out of the document's
// folder: following them only opens what the user could open with the picker.
void QuilloryApp::OpenLink(std::u16string_view target, bool inActiveTab)
{
    if (target.empty() || target.size() > kMaxLinkUnits) return;
    if (HasExternalScheme(target)) {
        if (!instance.links.OpenWithSystem(hwnd, target)) SendStatus(instance.wording.linkFailed, kErrorTone);
        return;
    }
    if (target.front() == u'#') return;  // a jump within the page, which the page makes itself
    const DocumentTab* active = FindTab(activeTabId);
    if (active == nullptr) return;

    const PathSyntax syntax = instance.files.Syntax();
    std::u16string relative;
    // The query and fragment are dropped: the linked document opens at its top.
    const std::u16string_view linkPath = target.substr(0, target.find_first_of(u"?#"));
    if (!DecodeUrlPath(linkPath, syntax, relative) || relative.empty()) {
        SendStatus(kNotUtf8Path, kWarningTone);
        return;
    }
    // Decoded first, so that escaped separators and colons cannot slip past.
    if (!IsPlainRelativePath(relative, syntax)) {
        SendStatus(kAbsoluteBlocked, kWarningTone);
        return;
    }
    if (!IsMarkdownPath(relative, syntax)) {
        SendStatus(kMarkdownOnly, kInfoTone);
        return;
    }

    const std::u16string path = NormalizeFullPath(instance.files, JoinPath(active->folder, relative, syntax));
    FileAttributes attributes;
    SystemError error = 0;
    if (!instance.files.GetAttributes(path, attributes, error) || attributes.isDirectory) {
        SendStatus(kLinkedFileMissing, kWarningTone);
        return;
    }
    OpenLinkedDocument(path, inActiveTab);
}

// A document that is already open is shown in its own tab, whichever command asked; linking a
// document to itself therefore shows it again, read afresh.
void QuilloryApp::OpenLinkedDocument(std::u16string_view requested, bool inActiveTab)
{
    const PathSyntax syntax = instance.files.Syntax();
    std::u16string path = NormalizeFullPath(instance.files, requested);
    const auto open = std::find_if(tabs.begin(), tabs.end(),
                                   [&](const DocumentTab& tab) { return PathsEqual(tab.path, path, syntax); });
    if (open != tabs.end()) {
        ActivateTab(open->id);
        return;
    }

    DocumentTab* active = FindTab(activeTabId);
    if (!inActiveTab || active == nullptr) {
        OpenPaths({path});
        return;
    }
    // The tab keeps its id and its place; only its document changes.
    active->name = FileNamePart(path, syntax);
    active->folder = ParentFolder(path, syntax);
    active->path = std::move(path);
    active->documentShown = false;
    active->shownStamp = {};
    active->pendingStamp = {};
    UpdateWindowTitle();
    SendTabs();
    ShowActiveTab();
}

}  // namespace quillory

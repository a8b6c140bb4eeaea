#include "settings/InterfaceLanguage.h"
#include "state/QuilloryApp.h"
#include "state/StatusTones.h"

namespace quillory {

namespace {

constexpr std::u16string_view kMarkdownPatterns = u"*.md;*.markdown;*.mdown;*.mkd";
constexpr std::u16string_view kAllFilesPattern = u"*.*";
constexpr std::u16string_view kDefaultExtension = u"md";

}  // namespace

// The picker speaks the interface language of the moment it opens. While it is open the window
// keeps answering the page, so a second "open-file" could stack pickers; it is ignored instead.
// The chosen files open as tabs in the picker's order, the last one active.
void QuilloryApp::ShowOpenDialog()
{
    if (filePickerOpen) return;
    const std::string_view languageCode = InterfaceLanguage();
    FilePickerRequest request;
    request.owner = hwnd;
    request.title = LocalizedText(LocalizedTextId::FilePickerTitle, languageCode);
    request.filters = {
        {std::u16string(LocalizedText(LocalizedTextId::FilePickerMarkdownFilter, languageCode)),
         std::u16string(kMarkdownPatterns)},
        {std::u16string(LocalizedText(LocalizedTextId::FilePickerAllFilter, languageCode)),
         std::u16string(kAllFilesPattern)},
    };
    request.defaultExtension = kDefaultExtension;
    // The next file is most often beside the one being read.
    if (const DocumentTab* active = FindTab(activeTabId)) request.initialFolder = active->folder;

    filePickerOpen = true;
    instance.filePicker.Show(request, [this](const FilePickerResult& result) {
        filePickerOpen = false;
        if (result.outcome == FilePickerOutcome::Unavailable) {
            SendStatus(instance.wording.pickerUnavailable, kErrorTone);
            return;
        }
        if (result.outcome == FilePickerOutcome::Chosen) OpenPaths(result.paths);
    });
}

}  // namespace quillory

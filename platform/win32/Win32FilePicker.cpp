#include "platform/win32/Win32FilePicker.h"

#include <shobjidl.h>
#include <windows.h>
#include <wrl/client.h>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

using Microsoft::WRL::ComPtr;
using UniqueTaskText = UniqueResource<PWSTR, &CoTaskMemFree>;

constexpr FILEOPENDIALOGOPTIONS kAddedOptions = FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST;

// What the request asks for; a dialog that refuses a setting is shown without it.
void Configure(IFileOpenDialog& dialog, const FilePickerRequest& request)
{
    std::vector<COMDLG_FILTERSPEC> filters;
    for (const FileTypeFilter& filter : request.filters) {
        filters.push_back({WideChars(filter.name), WideChars(filter.patterns)});
    }
    if (!filters.empty()) dialog.SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
    dialog.SetDefaultExtension(WideChars(request.defaultExtension));
    dialog.SetTitle(WideChars(request.title));

    // Opened where the document being read is, whatever folder the dialog remembers.
    if (!request.initialFolder.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(WideChars(request.initialFolder), nullptr, IID_PPV_ARGS(&folder)))) {
            dialog.SetFolder(folder.Get());
        }
    }

    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog.GetOptions(&options))) options = 0;
    dialog.SetOptions(options | kAddedOptions);
}

// The items in the dialog's order; one without a file-system path is left out.
std::vector<std::u16string> ChosenPaths(IShellItemArray& items)
{
    DWORD count = 0;
    if (FAILED(items.GetCount(&count))) count = 0;
    std::vector<std::u16string> paths;
    for (DWORD index = 0; index < count; ++index) {
        ComPtr<IShellItem> item;
        if (FAILED(items.GetItemAt(index, &item))) continue;
        PWSTR name = nullptr;
        const HRESULT named = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
        const UniqueTaskText owned(name);
        if (SUCCEEDED(named) && owned != nullptr) paths.push_back(FromWide(owned.get()));
    }
    return paths;
}

}  // namespace

// Cancelling, a dialog that fails once shown and a result that cannot be read all close the picker
// without a choice; only a dialog that cannot be made is unavailable.
void Win32FilePicker::Show(const FilePickerRequest& request, FilePickerCompleted completed)
{
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        completed({FilePickerOutcome::Unavailable, {}});
        return;
    }
    Configure(*dialog.Get(), request);

    ComPtr<IShellItemArray> items;
    if (FAILED(dialog->Show(NativeWindowHandle(request.owner))) || FAILED(dialog->GetResults(&items))) {
        completed({FilePickerOutcome::Closed, {}});
        return;
    }
    completed({FilePickerOutcome::Chosen, ChosenPaths(*items.Get())});
}

}  // namespace quillory::win32

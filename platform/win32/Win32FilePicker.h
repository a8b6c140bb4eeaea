#pragma once

#include "platform/FilePicker.h"

namespace quillory::win32 {

// The common file-open dialog, modal to its owner: it completes before Show returns. The thread
// must have initialised COM as a single-threaded apartment.
class Win32FilePicker final : public FilePicker {
public:
    void Show(const FilePickerRequest& request, FilePickerCompleted completed) override;
};

}  // namespace quillory::win32

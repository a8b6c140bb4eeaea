#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillory {

class Window;

struct FileTypeFilter {
    std::u16string name;
    std::u16string patterns;  // e.g. "*.md;*.markdown"; "*.*" means every file
};

// What the user is asked: a multiple choice of existing files.
struct FilePickerRequest {
    Window* owner = nullptr;
    std::u16string title;
    std::vector<FileTypeFilter> filters;  // in the order offered; the first is selected
    std::u16string defaultExtension;
    std::u16string initialFolder;  // absolute; empty leaves the folder to the picker
};

enum class FilePickerOutcome {
    Chosen,       // `paths` holds the chosen files, in the order the picker gave them
    Closed,       // cancelled, or the picker failed after it was shown
    Unavailable,  // no picker could be shown at all
};

struct FilePickerResult {
    FilePickerOutcome outcome = FilePickerOutcome::Closed;
    std::vector<std::u16string> paths;  // absolute
};

using FilePickerCompleted = std::function<void(FilePickerResult result)>;

// The desktop's file-open picker. A modal picker completes before Show returns; another completes
// later from the event loop while the window keeps working. The completion runs exactly once,
// unless the picker itself is destroyed first.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual void Show(const FilePickerRequest& request, FilePickerCompleted completed) = 0;
};

}  // namespace quillory

#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/FilePicker.h"

namespace quillory::testing {

// Completes at once with `answer` when one is set, like a modal picker; otherwise stays open
// until the test calls Complete. While one stays open, another is refused at once as closed, so
// that every completion still runs exactly once.
class FakeFilePicker final : public FilePicker {
public:
    std::optional<FilePickerResult> answer;
    std::vector<FilePickerRequest> requests;
    FilePickerCompleted pending;

    void Show(const FilePickerRequest& request, FilePickerCompleted completed) override
    {
        requests.push_back(request);
        if (answer) {
            completed(*answer);
            return;
        }
        if (IsOpen()) {
            completed(FilePickerResult{FilePickerOutcome::Closed, {}});
            return;
        }
        pending = std::move(completed);
    }

    bool IsOpen() const { return pending != nullptr; }

    void Complete(FilePickerResult result)
    {
        FilePickerCompleted completed = std::exchange(pending, nullptr);
        if (completed) completed(std::move(result));
    }
};

}  // namespace quillory::testing

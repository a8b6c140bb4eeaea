#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/FilePicker.h"
#include "platform/posix/ChildProcess.h"

namespace quillory::posix {

// Where the owner window has an id on the display, the picker belongs to it: it stays above the
// window and goes with it. `ownerId` finds the id; the program is told it, and `attach` is called
// with the running picker's process, for the platform to make sure of it, since not every picker
// program applies what it is told to every dialog.
struct PickerOwnership {
    std::function<std::optional<unsigned long>(const Window* owner)> ownerId;
    std::function<void(pid_t picker, unsigned long owner)> attach;
};

// The desktop's picker program (zenity, else kdialog), run as a child whose output is read on the
// event loop, so that the window keeps working while the picker is open.
class PosixFilePicker final : public FilePicker {
public:
    explicit PosixFilePicker(EventLoop& loop, PickerOwnership ownership = {})
        : loop_(loop), reaper_(loop), ownership_(std::move(ownership))
    {
    }
    PosixFilePicker(const PosixFilePicker&) = delete;
    PosixFilePicker& operator=(const PosixFilePicker&) = delete;
    ~PosixFilePicker() override;

    void Show(const FilePickerRequest& request, FilePickerCompleted completed) override;

private:
    enum class State {
        Idle,
        Reading,  // the picker is open; its output is collected
        Exiting,  // its output has ended; its exit status decides
    };

    bool Start(const FilePickerRequest& request);
    void OnOutput();
    void OnExit(int status);
    void Finish(FilePickerResult result);

    EventLoop& loop_;
    ChildReaper reaper_;
    PickerOwnership ownership_;
    State state_ = State::Idle;
    pid_t pid_ = -1;
    UniqueFd output_;
    EventLoop::Id watch_ = 0;
    std::string separator_;
    std::string printed_;
    FilePickerCompleted completed_;
};

}  // namespace quillory::posix

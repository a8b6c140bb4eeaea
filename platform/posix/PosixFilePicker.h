#pragma once

#include <string>

#include "platform/FilePicker.h"
#include "platform/posix/ChildProcess.h"

namespace quillory::posix {

// The desktop's picker program (zenity, else kdialog), run as a child whose output is read on the
// event loop, so that the window keeps working while the picker is open.
class PosixFilePicker final : public FilePicker {
public:
    explicit PosixFilePicker(EventLoop& loop) : loop_(loop), reaper_(loop) {}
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
    State state_ = State::Idle;
    pid_t pid_ = -1;
    UniqueFd output_;
    EventLoop::Id watch_ = 0;
    std::string separator_;
    std::string printed_;
    FilePickerCompleted completed_;
};

}  // namespace quillory::posix

#include "platform/posix/PosixFilePicker.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "base/TextConversion.h"
#include "platform/posix/PathText.h"

namespace quillory::posix {

namespace {

// Between two chosen paths zenity prints this. A Linux file name may hold any byte but '/' and
// NUL, so no character alone is safe (a newline or '|' can be part of a name), and NUL cannot be
// passed in an argument. But the picker prints canonical absolute paths: no "." names, no empty
// names, no '/' at the end. So "/./" never occurs inside one, and since every path starts with
// '/', the list reads "a/./" + "/b" and splits unambiguously at each "/./".
constexpr std::string_view kZenitySeparator = "/./";
// kdialog cannot be given a separator; one path a line is its only form that can be taken apart.
constexpr std::string_view kKdialogSeparator = "\n";

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxPrinted = 16 * 1024 * 1024;  // far beyond any real choice of files

// "*.md;*.markdown" as the picker programs write it; "*.*" is every file, even without a dot.
std::string PatternList(std::u16string_view patterns)
{
    std::string list;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(u';', start), patterns.size());
        const std::u16string_view pattern = patterns.substr(start, end - start);
        if (!pattern.empty()) {
            if (!list.empty()) list += ' ';
            list += pattern == u"*.*" ? std::string("*") : WideToUtf8(pattern);
        }
        start = end + 1;
    }
    return list;
}

// The folder the picker opens in: the one asked for, without a trailing '/', or the working folder.
std::string StartFolder(const FilePickerRequest& request)
{
    std::string folder = PathBytesFromWide(request.initialFolder);
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

std::vector<std::string> ZenityArguments(const FilePickerRequest& request, std::optional<unsigned long> owner)
{
    std::vector<std::string> arguments = {"zenity", "--file-selection", "--multiple",
                                          "--separator=" + std::string(kZenitySeparator),
                                          "--title=" + WideToUtf8(request.title)};
    if (owner) arguments.push_back("--attach=" + std::to_string(*owner));
    for (const FileTypeFilter& filter : request.filters) {
        arguments.push_back("--file-filter=" + WideToUtf8(filter.name) + " | " + PatternList(filter.patterns));
    }
    // A name ending in '/' opens that folder with nothing chosen.
    if (!request.initialFolder.empty()) {
        const std::string folder = StartFolder(request);
        arguments.push_back("--filename=" + (folder == "/" ? folder : folder + "/"));
    }
    return arguments;
}

std::vector<std::string> KdialogArguments(const FilePickerRequest& request, std::optional<unsigned long> owner)
{
    std::string filters;
    for (const FileTypeFilter& filter : request.filters) {
        if (!filters.empty()) filters += '\n';
        filters += PatternList(filter.patterns) + "|" + WideToUtf8(filter.name);
    }
    std::vector<std::string> arguments = {
        "kdialog",           "--getopenfilename", StartFolder(request),     filters, "--multiple",
        "--separate-output", "--title",           WideToUtf8(request.title)};
    if (owner) arguments.insert(arguments.end(), {"--attach", std::to_string(*owner)});
    return arguments;
}

// The printed list ends with one line feed, which is not part of the last path.
std::vector<std::u16string> ChosenPaths(std::string_view printed, std::string_view separator)
{
    if (printed.ends_with('\n')) printed.remove_suffix(1);
    std::vector<std::u16string> paths;
    while (!printed.empty()) {
        const std::size_t end = std::min(printed.find(separator), printed.size());
        const std::string_view path = printed.substr(0, end);
        if (path.starts_with('/')) paths.push_back(WideFromPathBytes(path));
        printed.remove_prefix(std::min(end + separator.size(), printed.size()));
    }
    return paths;
}

}  // namespace

// A picker still open when the window goes is closed with it; its answer no longer has a taker.
PosixFilePicker::~PosixFilePicker()
{
    if (state_ == State::Idle) return;
    if (watch_ != 0) loop_.StopWatching(watch_);
    reaper_.Forget(pid_);
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void PosixFilePicker::Show(const FilePickerRequest& request, FilePickerCompleted completed)
{
    if (state_ != State::Idle) {
        completed({FilePickerOutcome::Closed, {}});
        return;
    }
    if (!Start(request)) {
        completed({FilePickerOutcome::Unavailable, {}});
        return;
    }
    completed_ = std::move(completed);
    state_ = State::Reading;
    watch_ = loop_.Watch(output_.Get(), POLLIN, [this](short) { OnOutput(); });
}

bool PosixFilePicker::Start(const FilePickerRequest& request)
{
    const std::optional<unsigned long> owner =
        ownership_.ownerId && request.owner != nullptr ? ownership_.ownerId(request.owner) : std::nullopt;
    ProcessOptions readChoice;
    readChoice.captureOutput = true;
    StartedProcess picker;
    if (StartProcess(ZenityArguments(request, owner), readChoice, picker) == 0) {
        separator_ = kZenitySeparator;
    } else if (StartProcess(KdialogArguments(request, owner), readChoice, picker) == 0) {
        separator_ = kKdialogSeparator;
    } else {
        return false;
    }
    pid_ = picker.pid;
    output_ = std::move(picker.output);
    printed_.clear();
    if (owner && ownership_.attach) ownership_.attach(pid_, *owner);
    return true;
}

// Called when the output is readable or has ended; reads what is there without waiting for more.
void PosixFilePicker::OnOutput()
{
    char chunk[kReadChunk];
    const ssize_t count = ::read(output_.Get(), chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count > 0 && printed_.size() + static_cast<std::size_t>(count) <= kMaxPrinted) {
        printed_.append(chunk, static_cast<std::size_t>(count));
        return;
    }
    if (count > 0) {
        ::kill(pid_, SIGKILL);  // a picker that prints without end is broken; nothing it said counts
        printed_.clear();
    }
    loop_.StopWatching(watch_);
    watch_ = 0;
    output_.Reset();
    state_ = State::Exiting;
    reaper_.Reap(pid_, [this](int status) { OnExit(status); });
}

// Only a picker that ended normally chose files; cancel and every failure close it silently.
void PosixFilePicker::OnExit(int status)
{
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        Finish({FilePickerOutcome::Chosen, ChosenPaths(printed_, separator_)});
        return;
    }
    Finish({FilePickerOutcome::Closed, {}});
}

void PosixFilePicker::Finish(FilePickerResult result)
{
    state_ = State::Idle;
    pid_ = -1;
    printed_.clear();
    FilePickerCompleted completed = std::exchange(completed_, nullptr);
    if (completed) completed(std::move(result));
}

}  // namespace quillory::posix

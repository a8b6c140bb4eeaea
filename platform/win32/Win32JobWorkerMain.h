#pragma once

#include <optional>

namespace quillory::win32 {

// When the program was started as a job worker (its first argument is kJobWorkerArgument, with
// its standard input and output the two pipes of a Win32JobWorker), runs the jobs that arrive one
// at a time until its input closes, and gives the exit code; otherwise nothing, at once.
std::optional<int> RunAsJobWorkerIfAsked();

}  // namespace quillory::win32

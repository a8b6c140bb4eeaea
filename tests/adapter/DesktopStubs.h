#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillory::posix {

// Stand-ins for the desktop's programs, put first on PATH by a test. They use no program from
// PATH themselves.
//
// The picker records its arguments in "<name>.args" (NUL separated, as they may hold line feeds),
// waits while a "hold" file exists, prints the files answer.1, answer.2, ... joined with the
// separator it was given, and exits with the number in "status".
inline constexpr const char* kPickerStub = R"sh(#!/bin/sh
dir="${0%/*}"
printf '%s\0' "$@" > "$dir/${0##*/}.args"
while [ -e "$dir/hold" ]; do /bin/sleep 0.02; done
sep='
'
for a in "$@"; do case "$a" in --separator=*) sep="${a#--separator=}";; esac; done
i=1
while [ -e "$dir/answer.$i" ]; do
  [ "$i" -gt 1 ] && printf '%s' "$sep"
  /bin/cat "$dir/answer.$i"
  i=$((i+1))
done
printf '\n'
exit "$(/bin/cat "$dir/status" 2>/dev/null || echo 0)"
)sh";

// The opener records each start's arguments in a file of its own, "xdg-open.<pid>.args", which
// appears whole.
inline constexpr const char* kOpenerStub = R"sh(#!/bin/sh
dir="${0%/*}"
printf '%s\0' "$@" > "$dir/.xdg-open.$$"
/bin/mv "$dir/.xdg-open.$$" "$dir/xdg-open.$$.args"
)sh";

inline void WriteStubFile(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

inline void InstallStub(const std::filesystem::path& folder, const std::string& name, const char* script)
{
    WriteStubFile(folder / name, script);
    std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

// The NUL-separated arguments recorded in a file.
inline std::vector<std::string> RecordedArguments(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

// The arguments of every start of the opener so far, in no particular order.
inline std::vector<std::vector<std::string>> OpenerStarts(const std::filesystem::path& folder)
{
    std::vector<std::vector<std::string>> starts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("xdg-open.", 0) == 0 && name.size() > 14 && name.substr(name.size() - 5) == ".args") {
            starts.push_back(RecordedArguments(entry.path()));
        }
    }
    return starts;
}

}  // namespace quillory::posix

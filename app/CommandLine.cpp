/*
 * Filters the process's arguments down to paths and, as a separate step, resolves one path against
 * the current folder. Collected paths therefore stay relative until MakeAbsolutePath is called on
 * them.
 */
#include "app/CommandLine.h"

namespace quillory {

std::vector<std::u16string> CollectCommandLinePaths(const std::vector<std::u16string>& arguments)
{
    std::vector<std::u16string> paths;
    bool onlyPathsFollow = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::u16string& argument = arguments[index];
        // Only the first "--" is swallowed; a second one, or "-notes.md" after it, is kept as a
        // path.
        if (!onlyPathsFollow && argument == u"--") {
            onlyPathsFollow = true;
            continue;
        }
        if (!onlyPathsFollow && !argument.empty() && argument.front() == u'-') continue;
        paths.push_back(argument);
    }
    return paths;
}

std::u16string MakeAbsolutePath(FileSystem& files, std::u16string_view path)
{
    std::u16string full;
    if (!files.FullPath(path, full)) return std::u16string(path);
    return full;
}

}  // namespace quillory

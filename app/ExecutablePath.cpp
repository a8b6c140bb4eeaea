/*
 * Asks the system for the running program's path and derives its folder from that, with an empty
 * path standing for failure.
 */
#include "app/ExecutablePath.h"

#include "base/PathRules.h"

namespace quillory {

namespace {

constexpr std::size_t kExecutablePathCapacity = 32'768;  // units, terminator included

}  // namespace

std::u16string ReadExecutablePath(SingleInstance& singleInstance)
{
    std::u16string path = singleInstance.ExecutablePath();
    // The capacity counts a terminator, so 32,767 units still pass.
    if (path.size() >= kExecutablePathCapacity) return {};
    return path;
}

std::u16string GetExecutableFolder(Platform& platform)
{
    const std::u16string path = ReadExecutablePath(platform.singleInstance);
    if (path.empty()) return u".";
    return ParentFolder(path, platform.files.Syntax());
}

}  // namespace quillory

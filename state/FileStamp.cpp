/*
 * Condenses one attribute query into a comparable stamp.
 */
#include "state/FileStamp.h"

namespace quillory {

FileStamp CurrentFileStamp(FileSystem& files, std::u16string_view path)
{
    FileAttributes attributes;
    SystemError error = 0;
    // The default stamp has valid false, which SameFileVersion does not check.
    if (!files.GetAttributes(path, attributes, error) || attributes.isDirectory) return {};
    return {attributes.writeTime, attributes.size, true};
}

}  // namespace quillory

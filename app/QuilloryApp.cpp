/*
 * Constructs the application object, moving the folder and the start-up paths into it.
 */
#include "state/QuilloryApp.h"

namespace quillory {

QuilloryApp::QuilloryApp(Platform& platform, std::u16string folder, std::vector<std::u16string> paths)
    : instance(platform), executableFolder(std::move(folder)), pendingPaths(std::move(paths))
{
}

}  // namespace quillory

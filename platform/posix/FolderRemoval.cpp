/*
 * Deletes a folder tree by retrying on the calling thread, which sleeps between tries, and reports
 * no failure.
 */
#include "platform/posix/FolderRemoval.h"

#include <system_error>
#include <thread>

namespace quillory::posix {

void RemoveFolderTree(const std::filesystem::path& folder, std::chrono::milliseconds patience)
{
    constexpr std::chrono::milliseconds kPause{50};
    for (std::chrono::milliseconds waited{0};; waited += kPause) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        // Tested after the try, so zero patience still gives one; 100 ms gives three, at 0, 50 and
        // 100, counting pauses only.
        if (!error || waited >= patience) return;
        std::this_thread::sleep_for(kPause);
    }
}

}  // namespace quillory::posix

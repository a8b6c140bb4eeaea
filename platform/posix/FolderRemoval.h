#pragma once

#include <chrono>
#include <filesystem>

namespace quillory::posix {

// Removes a folder with everything in it. A browser's helper processes may still write into its
// profile for a moment after the browser has ended: a removal that meets them is tried again
// until `patience` has passed. What is left then stays.
void RemoveFolderTree(const std::filesystem::path& folder, std::chrono::milliseconds patience);

}  // namespace quillory::posix

#pragma once

namespace quillory::posix {

// Asks the kernel to back the large buffers of documents with transparent huge pages, where it
// allows that on request: a 32 MiB document then costs a few dozen page faults instead of tens of
// thousands. Call once at start-up.
void UseLargePagesForLargeBuffers();

}  // namespace quillory::posix

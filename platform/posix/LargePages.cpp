#include "platform/posix/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "base/LargeBuffers.h"

namespace quillory::posix {

namespace {

// The advice covers every page the buffer touches, not only the huge pages inside it: advice on
// part of a mapping splits it in two, and a mapping split in two can no longer be grown in place,
// so that the allocator would copy the whole buffer to grow it. Only whole, aligned huge pages of
// the range are ever backed by one; a kernel without the feature refuses, which changes nothing.
void AdviseHugePages(void* data, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + size + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

void UseLargePagesForLargeBuffers() { SetLargeBufferAdvice(&AdviseHugePages); }

}  // namespace quillory::posix

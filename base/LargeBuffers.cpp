/*
 * Keeps one process-wide callback and passes it buffers of at least kLargeBufferBytes; while none
 * is set, or when the data is null, advising does nothing.
 */
#include "base/LargeBuffers.h"

#include <atomic>

namespace quillory {

namespace {

std::atomic<LargeBufferAdvice> advice{nullptr};

}  // namespace

void SetLargeBufferAdvice(LargeBufferAdvice given) { advice.store(given, std::memory_order_relaxed); }

void AdviseLargeBuffer(void* data, std::size_t size)
{
    const LargeBufferAdvice current = advice.load(std::memory_order_relaxed);
    if (current != nullptr && data != nullptr && size >= kLargeBufferBytes) current(data, size);
}

}  // namespace quillory

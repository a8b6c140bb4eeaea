#pragma once

#include <cstddef>

namespace quillory {

// A document's source, its HTML and the message that carries it are tens of megabytes, each written
// once from start to end into fresh memory, where the cost is one page fault per small page. A
// platform that can back such memory with large pages says so once at start-up, before any
// document is loaded; without that, nothing changes.
using LargeBufferAdvice = void (*)(void* data, std::size_t size);
inline constexpr std::size_t kLargeBufferBytes = 4u * 1024u * 1024u;

void SetLargeBufferAdvice(LargeBufferAdvice advice);
// Passes a buffer of at least kLargeBufferBytes to the platform's advice, before it is written.
void AdviseLargeBuffer(void* data, std::size_t size);

}  // namespace quillory

#include "base/DocumentBytes.h"

#include <algorithm>
#include <cstring>

#include "base/LargeBuffers.h"

namespace quillory {

DocumentBytes DocumentBytes::FromText(std::string_view text)
{
    DocumentBytes bytes;
    bytes.ResizeForOverwrite(text.size());
    std::copy(text.begin(), text.end(), bytes.data());
    return bytes;
}

void DocumentBytes::ResizeForOverwrite(std::size_t size)
{
    // Only the padding is cleared: the caller fills the rest, and zero-filling 32 MiB first would
    // cost a pass over memory for nothing.
    storage_ = std::make_unique_for_overwrite<char[]>(size + kPadding);
    AdviseLargeBuffer(storage_.get(), size + kPadding);
    size_ = size;
    std::memset(storage_.get() + size, 0, kPadding);
}

void DocumentBytes::Truncate(std::size_t size)
{
    if (size >= size_) return;
    size_ = size;
    std::memset(storage_.get() + size, 0, kPadding);
}

void DocumentBytes::Clear()
{
    storage_.reset();
    size_ = 0;
}

}  // namespace quillory

/*
 * Manages a byte buffer grown with realloc, keeping the used size apart from the capacity.
 * Operations that may allocate return false on failure and leave the old contents and sizes as
 * they were.
 */
#include "base/HtmlBuffer.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "base/LargeBuffers.h"

namespace quillory {

HtmlBuffer::HtmlBuffer(HtmlBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0))
{
}

HtmlBuffer& HtmlBuffer::operator=(HtmlBuffer&& other) noexcept
{
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

bool HtmlBuffer::Reallocate(std::size_t capacity)
{
    // Asks for at least one byte, since realloc to size 0 may return null, which would read as a
    // failure.
    void* resized = std::realloc(data_.get(), capacity == 0 ? 1 : capacity);
    // A failed realloc leaves the old block valid, so data_ gives up ownership only after this
    // check.
    if (resized == nullptr) return false;
    (void)data_.release();
    data_.reset(static_cast<char*>(resized));
    if (capacity > capacity_) AdviseLargeBuffer(data_.get(), capacity);
    capacity_ = capacity;
    return true;
}

bool HtmlBuffer::Reserve(std::size_t capacity) { return capacity <= capacity_ || Reallocate(capacity); }

bool HtmlBuffer::Append(const char* text, std::size_t size)
{
    if (size == 0) return true;
    // Grows by at least half: with 100 of 100 bytes used, adding 10 reserves 150 and adding 80
    // reserves 180.
    if (size > capacity_ - size_ && !Reserve(std::max(size_ + size, capacity_ + capacity_ / 2))) return false;
    std::memcpy(data_.get() + size_, text, size);
    size_ += size;
    return true;
}

void HtmlBuffer::ShrinkToFit()
{
    // A shrink that cannot be had keeps the larger buffer, which still holds everything.
    if (capacity_ > size_) std::ignore = Reallocate(size_);
}

bool HtmlBuffer::Resize(std::size_t size)
{
    // Grows to the exact size; the added bytes are not initialised.
    if (size > capacity_ && !Reallocate(size)) return false;
    size_ = size;
    return true;
}

void HtmlBuffer::Release()
{
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace quillory

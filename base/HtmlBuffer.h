#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quillory {

// Rendered HTML: up to tens of megabytes, grown in steps while md4c writes it and trimmed once at the
// end. It lives in malloc'd memory so that growing or trimming a large buffer lets the allocator
// remap pages instead of copying every byte, and never holds old and new copies at once.
class HtmlBuffer {
public:
    HtmlBuffer() = default;
    HtmlBuffer(HtmlBuffer&& other) noexcept;
    HtmlBuffer& operator=(HtmlBuffer&& other) noexcept;
    HtmlBuffer(const HtmlBuffer&) = delete;
    HtmlBuffer& operator=(const HtmlBuffer&) = delete;
    ~HtmlBuffer() = default;

    // Each returns false, changing nothing, when memory runs out.
    [[nodiscard]] bool Reserve(std::size_t capacity);
    [[nodiscard]] bool Append(const char* text, std::size_t size);
    void ShrinkToFit();
    // Makes the text `size` bytes long, keeping what fits; bytes added are the caller's to write.
    [[nodiscard]] bool Resize(std::size_t size);
    // Gives the memory back.
    void Release();

    [[nodiscard]] const char* data() const { return data_ ? data_.get() : ""; }
    char* data() { return data_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    [[nodiscard]] bool Reallocate(std::size_t capacity);

    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

inline bool operator==(const HtmlBuffer& html, std::string_view text) { return html.view() == text; }

}  // namespace quillory

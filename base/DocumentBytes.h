#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace quillory {

// The bytes of one document, always followed by kPadding zero bytes that are not part of them.
// md4c 0.4.8 reads a few bytes past the end of its input on some documents; every buffer handed
// to the parser is of this type, so that the overread lands on owned zeros.
class DocumentBytes {
public:
    static constexpr std::size_t kPadding = 16;

    DocumentBytes() = default;
    static DocumentBytes FromText(std::string_view text);

    // Makes room for exactly `size` bytes whose contents the caller then writes.
    void ResizeForOverwrite(std::size_t size);
    // Cuts the bytes to a shorter length and pads again after it.
    void Truncate(std::size_t size);
    void Clear();

    char* data() { return storage_ ? storage_.get() : nullptr; }
    [[nodiscard]] const char* data() const { return storage_ ? storage_.get() : kEmpty; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::string_view view() const { return {data(), size_}; }

private:
    static constexpr char kEmpty[kPadding] = {};
    std::unique_ptr<char[]> storage_;
    std::size_t size_ = 0;
};

}  // namespace quillory

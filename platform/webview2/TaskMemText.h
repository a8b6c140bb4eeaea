#pragma once

#include <objbase.h>

#include <cwchar>
#include <string>

namespace quillory::webview2 {

// A string the SDK hands back in task memory. It is freed with the holder, whether the call that
// filled it succeeded or not.
class TaskMemText {
public:
    TaskMemText() = default;
    TaskMemText(const TaskMemText&) = delete;
    TaskMemText& operator=(const TaskMemText&) = delete;
    ~TaskMemText() { ::CoTaskMemFree(text_); }

    LPWSTR* Put()
    {
        ::CoTaskMemFree(text_);
        text_ = nullptr;
        return &text_;
    }
    bool Empty() const { return text_ == nullptr; }
    // Looks no further than one unit past the bound.
    bool LongerThan(std::size_t units) const { return text_ != nullptr && ::wcsnlen(text_, units + 1) > units; }
    // An absent string reads as empty text.
    std::u16string Text() const
    {
        if (text_ == nullptr) return std::u16string();
        const std::wstring_view view(text_);
        return std::u16string(view.begin(), view.end());
    }

private:
    LPWSTR text_ = nullptr;
};

// Text the SDK allocates for a caller and the caller frees: options objects hand their values
// out this way. Null when memory runs out.
LPWSTR CopyToTaskMem(std::wstring_view text);

}  // namespace quillory::webview2

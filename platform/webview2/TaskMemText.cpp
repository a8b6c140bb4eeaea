/*
 * Hands counted text to a task-memory owner as a NUL-terminated copy.
 */
#include "platform/webview2/TaskMemText.h"

#include <cstring>

namespace quillory::webview2 {

LPWSTR CopyToTaskMem(std::wstring_view text)
{
    // The extra unit holds the terminator, so even empty text allocates.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    return copy;
}

}  // namespace quillory::webview2

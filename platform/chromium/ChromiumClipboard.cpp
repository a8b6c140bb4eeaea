/*
 * Copies text through the main window's view, which Open must fetch before PutUnicodeText can
 * succeed.
 */
#include "platform/chromium/ChromiumClipboard.h"

namespace quillory::chromium {

bool ChromiumClipboard::Open(Window*)
{
    ChromiumWindow* window = windows_.MainWindow();
    view_ = window != nullptr ? window->View() : nullptr;
    // A view that is not ready stays held although Open fails; CopyTextToClipboard checks the
    // state again.
    return view_ != nullptr && view_->CurrentState() == ChromiumWebView::State::Ready;
}

bool ChromiumClipboard::PutUnicodeText(std::u16string_view text)
{
    return view_ != nullptr && view_->CopyTextToClipboard(text);
}

}  // namespace quillory::chromium

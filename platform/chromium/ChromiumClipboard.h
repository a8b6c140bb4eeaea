#pragma once

#include "platform/Clipboard.h"
#include "platform/chromium/ChromiumWindowSystem.h"

namespace quillory::chromium {

// The clipboard through the page: the text is copied by a copy command in the view, which keeps
// it exactly (line ends included) and needs no permission. Open fails while no page is there to
// copy in; the copy itself happens later, before any message posted after it reaches the page.
class ChromiumClipboard final : public Clipboard {
public:
    explicit ChromiumClipboard(ChromiumWindowSystem& windows) : windows_(windows) {}

    bool Open(Window* owner) override;
    bool PutUnicodeText(std::u16string_view text) override;
    void Close() override { view_.reset(); }

private:
    ChromiumWindowSystem& windows_;
    std::shared_ptr<ChromiumWebView> view_;  // while open
};

}  // namespace quillory::chromium

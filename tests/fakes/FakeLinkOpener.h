#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/LinkOpener.h"

namespace quillory::testing {

class FakeLinkOpener final : public LinkOpener {
public:
    bool fail = false;
    std::vector<std::u16string> opened;  // every target handed over, also the failed ones

    bool OpenWithSystem(Window*, std::u16string_view target) override
    {
        opened.emplace_back(target);
        return !fail;
    }
};

}  // namespace quillory::testing

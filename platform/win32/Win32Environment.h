#pragma once

#include "platform/Environment.h"

namespace quillory::win32 {

// The process environment block, read and written with the wide calls.
class Win32Environment final : public Environment {
public:
    std::optional<std::u16string> Get(std::u16string_view name) const override;
    bool Set(std::u16string_view name, std::u16string_view value) override;
    bool Remove(std::u16string_view name) override;
};

}  // namespace quillory::win32

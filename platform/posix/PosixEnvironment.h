#pragma once

#include "platform/Environment.h"

namespace quillory::posix {

// The process environment, with names and values converted losslessly like file names.
class PosixEnvironment final : public Environment {
public:
    [[nodiscard]] std::optional<std::u16string> Get(std::u16string_view name) const override;
    bool Set(std::u16string_view name, std::u16string_view value) override;
    bool Remove(std::u16string_view name) override;
};

}  // namespace quillory::posix

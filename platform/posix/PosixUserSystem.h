#pragma once

#include "platform/UserSystem.h"

namespace quillory::posix {

// The user's locale, colour preference and folders, from the environment and /proc.
class PosixUserSystem final : public UserSystem {
public:
    [[nodiscard]] std::string LocaleName() const override;
    [[nodiscard]] bool PrefersDarkColours() const override;
    [[nodiscard]] std::optional<std::u16string> LocalAppDataFolder() const override;
    [[nodiscard]] std::optional<std::u16string> ExecutableFolder() const override;
};

}  // namespace quillory::posix

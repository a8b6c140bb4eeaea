#pragma once

#include "platform/UserSystem.h"

namespace quillory::posix {

// The user's locale, colour preference and folders, from the environment and /proc.
class PosixUserSystem final : public UserSystem {
public:
    std::string LocaleName() const override;
    bool PrefersDarkColours() const override;
    std::optional<std::u16string> LocalAppDataFolder() const override;
    std::optional<std::u16string> ExecutableFolder() const override;
};

}  // namespace quillory::posix

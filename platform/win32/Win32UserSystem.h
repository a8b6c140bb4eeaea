#pragma once

#include <string>
#include <string_view>

#include "platform/UserSystem.h"

namespace quillory::win32 {

// The user's interface locale, app colour scheme and folders, as Windows reports them.
class Win32UserSystem final : public UserSystem {
public:
    // Where Windows keeps the personalization choices of the current user.
    static constexpr std::u16string_view kPersonalizeKey =
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

    explicit Win32UserSystem(std::u16string personalizeKey = std::u16string(kPersonalizeKey));

    std::string LocaleName() const override;
    bool PrefersDarkColours() const override;
    std::optional<std::u16string> LocalAppDataFolder() const override;
    std::optional<std::u16string> ExecutableFolder() const override;

private:
    std::u16string personalizeKey_;
};

}  // namespace quillory::win32

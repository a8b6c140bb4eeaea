#pragma once

#include <optional>
#include <string>

namespace quillory {

// What the desktop says about the user and the running program.
class UserSystem {
public:
    virtual ~UserSystem() = default;
    // The user's interface locale name as the system gives it ("ja-JP", "zh_TW.UTF-8"); empty when
    // none is available.
    [[nodiscard]] virtual std::string LocaleName() const = 0;
    // The user prefers dark application colours; false when that cannot be read.
    [[nodiscard]] virtual bool PrefersDarkColours() const = 0;
    // The per-user folder for local application data.
    [[nodiscard]] virtual std::optional<std::u16string> LocalAppDataFolder() const = 0;
    // The folder that holds the running executable.
    [[nodiscard]] virtual std::optional<std::u16string> ExecutableFolder() const = 0;
};

}  // namespace quillory

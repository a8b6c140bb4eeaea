/*
 * An interface to read, set and remove variables by UTF-16 name; the optional result lets a
 * missing variable differ from an empty one.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The process's environment variables.
class Environment {
public:
    virtual ~Environment() = default;
    [[nodiscard]] virtual std::optional<std::u16string> Get(std::u16string_view name) const = 0;
    virtual bool Set(std::u16string_view name, std::u16string_view value) = 0;
    virtual bool Remove(std::u16string_view name) = 0;
};

}  // namespace quillory

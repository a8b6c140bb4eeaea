#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillory {

// The values written in one save. Destroying it ends the save; what was written is kept together
// (a store that saves a file writes it as a whole, or not at all).
class SettingsWriter {
public:
    virtual ~SettingsWriter() = default;
    virtual bool WriteString(std::u16string_view name, std::u16string_view value) = 0;
    virtual bool WriteNumber(std::u16string_view name, std::uint32_t value) = 0;
};

// The user's persisted settings: named, typed values, like a registry key of the current user.
// Names are matched without regard to ASCII case.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Reads a string value into a buffer of `capacityUnits` UTF-16 units, its terminator included:
    // a value of capacityUnits units or more does not fit and fails the read. Fails too when the
    // value is missing or holds another type.
    [[nodiscard]] virtual bool ReadString(std::u16string_view name, std::size_t capacityUnits,
                                          std::u16string& value) const = 0;
    // Reads a 32-bit number value; fails when it is missing or holds another type.
    [[nodiscard]] virtual bool ReadNumber(std::u16string_view name, std::uint32_t& value) const = 0;

    // Opens the store for writing, creating it when needed; null when that fails.
    [[nodiscard]] virtual std::unique_ptr<SettingsWriter> OpenForWriting() = 0;

    // Writes at once whatever a store holds back to write later; a store that writes each save as
    // it is made has nothing to do.
    virtual void Flush() {}
};

}  // namespace quillory

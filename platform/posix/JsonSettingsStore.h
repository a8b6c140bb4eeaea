#pragma once

#include <string>

#include "platform/SettingsStore.h"

namespace quillory::posix {

// The settings as one JSON object in a file: a string member is a string value, an integer member
// in 0..4294967295 a 32-bit number; anything else is a value of another type. Members the reader
// does not know are kept when it saves. Every read looks at the file afresh. A file that is not a
// settings object, a link (wherever it leads) and a file whose numbers a save would not write back
// exactly are never written over or through: a save moves them aside, within the folder, first,
// and then saves a regular file of its own.
class JsonSettingsStore final : public SettingsStore {
public:
    // The user's store, $XDG_CONFIG_HOME/Quillory/settings.json (XDG_CONFIG_HOME defaulting to
    // $HOME/.config). Without a usable home it reads nothing and saves nothing.
    static JsonSettingsStore ForCurrentUser();

    explicit JsonSettingsStore(std::u16string_view file);

    bool ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const override;
    bool ReadNumber(std::u16string_view name, std::uint32_t& value) const override;
    std::unique_ptr<SettingsWriter> OpenForWriting() override;

private:
    void ReportOnce(const std::string& line);

    std::string file_;  // as the system takes it; empty for a store that has no place
    bool reported_ = false;
};

}  // namespace quillory::posix

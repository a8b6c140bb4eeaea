#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/Timers.h"

namespace quillory {

// A store in front of one whose saves are slow (a file flushed to the disk, a registry key), so
// that a burst of setting changes does not hold the loop: a save returns at once, and `delay` after the first of
// a run of saves all of them go to the store behind in one save. Reads see what was saved. What
// still waits is saved by Flush and when this object goes, so the last value is never lost to a
// window closing or a request to end.
class DeferredSettingsStore final : public SettingsStore {
public:
    DeferredSettingsStore(Timers& timers, SettingsStore& store, std::chrono::milliseconds delay);
    DeferredSettingsStore(const DeferredSettingsStore&) = delete;
    DeferredSettingsStore& operator=(const DeferredSettingsStore&) = delete;
    ~DeferredSettingsStore() override;

    bool ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const override;
    bool ReadNumber(std::u16string_view name, std::uint32_t& value) const override;
    std::unique_ptr<SettingsWriter> OpenForWriting() override;

    void Flush() override;

    struct Value {
        std::u16string name;
        std::variant<std::u16string, std::uint32_t> value;
    };
    void Put(Value value);

private:
    [[nodiscard]] const Value* Find(std::u16string_view name) const;

    Timers& timers_;
    SettingsStore& store_;
    std::chrono::milliseconds delay_;
    std::vector<Value> waiting_;  // in the order first written, one per name
    Timers::Id timer_ = 0;
};

}  // namespace quillory

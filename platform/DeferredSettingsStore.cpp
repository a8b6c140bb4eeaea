/*
 * Holds setting writes in memory and passes them to the store behind in batches. A writer from
 * OpenForWriting forwards each value to Put, which keeps one entry per name and starts a timer if
 * none is pending; the timer, an explicit call or the destructor runs Flush, which empties the
 * list into one writer. Reads look in the list first and ask the store behind only for names not
 * waiting there.
 */
#include "platform/DeferredSettingsStore.h"

#include <algorithm>
#include <utility>

#include "base/CaseMapping.h"

namespace quillory {

namespace {

// Names are matched as the stores behind match them: without regard to ASCII case.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return LowerAscii(x) == LowerAscii(y); });
}

class DeferredWriter final : public SettingsWriter {
public:
    explicit DeferredWriter(DeferredSettingsStore& store) : store_(store) {}

    bool WriteString(std::u16string_view name, std::u16string_view value) override
    {
        store_.Put({std::u16string(name), std::u16string(value)});
        return true;
    }
    bool WriteNumber(std::u16string_view name, std::uint32_t value) override
    {
        store_.Put({std::u16string(name), value});
        return true;
    }

private:
    DeferredSettingsStore& store_;
};

}  // namespace

DeferredSettingsStore::DeferredSettingsStore(Timers& timers, SettingsStore& store, std::chrono::milliseconds delay)
    : timers_(timers), store_(store), delay_(delay)
{
}

// Flush uses the timers and the store behind, so both must outlive this object.
DeferredSettingsStore::~DeferredSettingsStore() { Flush(); }

const DeferredSettingsStore::Value* DeferredSettingsStore::Find(std::u16string_view name) const
{
    const auto found =
        std::find_if(waiting_.begin(), waiting_.end(), [&](const Value& value) { return SameName(value.name, name); });
    return found != waiting_.end() ? &*found : nullptr;
}

bool DeferredSettingsStore::ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const
{
    const Value* waiting = Find(name);
    if (waiting == nullptr) return store_.ReadString(name, capacityUnits, value);
    const auto* text = std::get_if<std::u16string>(&waiting->value);
    // One unit is kept for the terminator: a text of 9 units needs a capacity of 10. A waiting
    // value that is too long or is a number fails the read, without falling back to the older
    // stored one.
    if (text == nullptr || text->size() + 1 > capacityUnits) return false;
    value = *text;
    return true;
}

bool DeferredSettingsStore::ReadNumber(std::u16string_view name, std::uint32_t& value) const
{
    const Value* waiting = Find(name);
    if (waiting == nullptr) return store_.ReadNumber(name, value);
    const auto* number = std::get_if<std::uint32_t>(&waiting->value);
    if (number == nullptr) return false;
    value = *number;
    return true;
}

std::unique_ptr<SettingsWriter> DeferredSettingsStore::OpenForWriting()
{
    return std::make_unique<DeferredWriter>(*this);
}

// A later value of a name replaces the earlier one where it stands, under the name as written now.
void DeferredSettingsStore::Put(Value value)
{
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Value& waiting) { return SameName(waiting.name, value.name); });
    if (found != waiting_.end()) {
        *found = std::move(value);
    } else {
        waiting_.push_back(std::move(value));
    }
    // A pending timer is left alone, so a steady stream of writes cannot push the save back: with
    // a delay of 500 ms, writes at 0 and 400 both go out at about 500.
    if (timer_ != 0) return;
    timer_ = timers_.After(delay_, [this] {
        // Cleared first because this timer has already fired; Flush would otherwise cancel its id.
        timer_ = 0;
        Flush();
    });
}

// One save of everything that waits. A store that cannot be opened loses this save, as a save
// made at once would have been lost.
void DeferredSettingsStore::Flush()
{
    timers_.Cancel(std::exchange(timer_, 0));
    if (waiting_.empty()) return;
    const std::vector<Value> values = std::exchange(waiting_, {});
    const std::unique_ptr<SettingsWriter> writer = store_.OpenForWriting();
    if (!writer) return;
    for (const Value& value : values) {
        if (const auto* text = std::get_if<std::u16string>(&value.value)) {
            (void)writer->WriteString(value.name, *text);
        } else {
            (void)writer->WriteNumber(value.name, std::get<std::uint32_t>(value.value));
        }
    }
}

}  // namespace quillory

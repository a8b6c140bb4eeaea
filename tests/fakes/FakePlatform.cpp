/*
 * Backs the environment and settings fakes with plain containers that tests can inspect, and sets
 * up an application on top of the fakes. Settings are read straight from the store, while writes
 * pass through a short-lived writer that changes the store at once and counts a save when it is
 * destroyed.
 */
#include "tests/fakes/FakePlatform.h"

#include "base/TextConversion.h"

namespace quillory::testing {

namespace {

// Ignores case for ASCII letters only, so "Zoom" matches "zOOM" while accented letters must match
// exactly.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

class FakeSettingsWriter final : public SettingsWriter {
public:
    explicit FakeSettingsWriter(FakeSettingsStore& store) : store_(store) {}
    // Counts one save per writer, however many values it wrote, and only once the caller lets go
    // of it.
    ~FakeSettingsWriter() override { ++store_.saves; }

    bool WriteString(std::u16string_view name, std::u16string_view value) override
    {
        store_.Put(name, std::u16string(value));
        return true;
    }
    bool WriteNumber(std::u16string_view name, std::uint32_t value) override
    {
        store_.Put(name, value);
        return true;
    }

private:
    FakeSettingsStore& store_;
};

}  // namespace

std::optional<std::u16string> FakeEnvironment::Get(std::u16string_view name) const
{
    const auto found = variables.find(std::u16string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

bool FakeEnvironment::Set(std::u16string_view name, std::u16string_view value)
{
    // Logged in the same list as removals, so tests can check the order of both.
    calls.push_back("set " + WideToUtf8(name) + "=" + WideToUtf8(value));
    variables[std::u16string(name)] = std::u16string(value);
    return true;
}

bool FakeEnvironment::Remove(std::u16string_view name)
{
    calls.push_back("remove " + WideToUtf8(name));
    variables.erase(std::u16string(name));
    return true;
}

const FakeSettingsStore::Value* FakeSettingsStore::Find(std::u16string_view name) const
{
    // Scans every entry because names match without regard to ASCII case, which a lookup by exact
    // key would miss.
    for (const auto& [stored, value] : values) {
        if (SameName(stored, name)) return &value;
    }
    return nullptr;
}

void FakeSettingsStore::Put(std::u16string_view name, Value value)
{
    for (auto& [stored, existing] : values) {
        if (SameName(stored, name)) {
            // Keeps the spelling first stored and may change the type: a number can replace a
            // string.
            existing = std::move(value);
            return;
        }
    }
    values.emplace(std::u16string(name), std::move(value));
}

bool FakeSettingsStore::ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const
{
    const Value* found = Find(name);
    const auto* text = found ? std::get_if<std::u16string>(found) : nullptr;
    // The capacity counts a terminator, so a text of 5 units needs 6. A text that is too long,
    // absent or stored as a number fails without touching value.
    if (text == nullptr || text->size() + 1 > capacityUnits) return false;
    value = *text;
    return true;
}

bool FakeSettingsStore::ReadNumber(std::u16string_view name, std::uint32_t& value) const
{
    const Value* found = Find(name);
    const auto* number = found ? std::get_if<std::uint32_t>(found) : nullptr;
    if (number == nullptr) return false;
    value = *number;
    return true;
}

std::unique_ptr<SettingsWriter> FakeSettingsStore::OpenForWriting()
{
    if (failOpenForWriting) return nullptr;
    return std::make_unique<FakeSettingsWriter>(*this);
}

AppHarness::AppHarness(PathSyntax syntax) : fakes(syntax), app(fakes.platform, u"C:\\Program\\Quillory", {})
{
    // Puts the application straight into the state with a window, a view and a ready page, so
    // tests need not play through the startup.
    app.hwnd = &window;
    app.webView = view;
    app.browserStarting = true;
    app.pageReady = true;
}

std::vector<std::string> AppHarness::TakePosted()
{
    std::vector<std::string> posted;
    // Swapping empties the view's list, so each call returns only what was posted since the last
    // one.
    posted.swap(view->posted);
    return posted;
}

}  // namespace quillory::testing

// Commands from the page, on the fake platform with three documents open. The input is a series of
// messages separated by 0xFF bytes (never part of UTF-8); each is UTF-8 text, or else UTF-16 units
// two bytes each. Every message posted back must be a JSON object with its "type", and the tabs
// must stay consistent.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "base/TextConversion.h"
#include "fuzz/Require.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using namespace quillory;

std::u16string MessageOf(std::string_view bytes)
{
    std::u16string message = Utf8ToWide(bytes);
    if (!message.empty() || bytes.empty()) return message;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        message.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return message;
}

void CheckState(testing::AppHarness& h)
{
    for (const std::string& posted : h.TakePosted()) {
        const nlohmann::ordered_json message = nlohmann::ordered_json::parse(posted, nullptr, false);
        QUILLORY_REQUIRE(message.is_object() && !message.empty());
        QUILLORY_REQUIRE(message.begin().key() == "type" && message.begin()->is_string());
    }
    std::set<std::uint32_t> ids;
    for (const DocumentTab& tab : h.app.tabs) QUILLORY_REQUIRE(tab.id != 0 && ids.insert(tab.id).second);
    QUILLORY_REQUIRE(h.app.tabs.empty() ? h.app.activeTabId == 0 : ids.contains(h.app.activeTabId));
    QUILLORY_REQUIRE(h.app.zoomFactor >= 0.5 && h.app.zoomFactor <= 3.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testing::AppHarness h;
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n\ntext [b](b.md) ![i](img/p.png)\n\n## A.1\n\nmore\n");
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n=\n\n[up](../c.md#x) [a](a.md)\n");
    h.fakes.files.AddFile(u"C:\\Docs\\sub\\c.md", "> # C\n> - ## D\n");
    h.fakes.files.AddFile(u"C:\\Docs\\x.md", "\xEF\xBB\xBF# X\n");
    h.fakes.files.AddFile(u"C:\\Docs\\bad.md", "\xFF\xFE");
    h.fakes.files.AddFile(u"C:\\Docs\\img\\p.png", "png");
    h.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\sub\\c.md"});
    CheckState(h);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\xFF', start);
        if (end == std::string_view::npos) end = input.size();
        h.app.OnWebMessage(MessageOf(input.substr(start, end - start)));
        CheckState(h);
        start = end + 1;
    }
    return 0;
}

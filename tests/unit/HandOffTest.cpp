/*
 * Feeds ReceiveHandOff the raw messages that another launch sends to the running application, and
 * checks what it queues and what it asks of its window. A message is a tag, a byte count and a run
 * of zero-terminated UTF-16 paths. An accepted one brings the window to the front. Usable paths
 * join pendingPaths and an event is posted; handling that event later opens them as tabs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/HandOff.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;
using Calls = std::vector<std::string>;
using Paths = std::vector<std::u16string>;

// Paths each followed by a terminator, as a sender writes them.
std::u16string Terminated(const Paths& paths)
{
    std::u16string payload;
    for (const std::u16string& path : paths) {
        payload += path;
        payload.push_back(u'\0');
    }
    return payload;
}

Paths Repeated(std::size_t count, std::size_t units)
{
    Paths paths;
    // Each path repeats one letter, a to z and round again, so neighbours differ and a swapped or
    // skipped path shows in the comparison.
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back(std::u16string(units, static_cast<char16_t>(u'a' + i % 26)));
    return paths;
}

struct ReceiveCase {
    const char* name;
    std::u16string payload;
    // Left empty, the test sends the true size, two bytes for each unit of the payload.
    std::optional<std::uint32_t> claimedBytes;  // when the sender's count is not the payload's size
    bool accepted;
    Paths taken;
};

std::vector<ReceiveCase> ReceiveCases()
{
    // With its terminator each path takes 32,768 units, so 64 of them make 64 * 32,768 * 2 =
    // 4,194,304 bytes. One message thus meets the limit on bytes and the limit on paths together.
    const Paths fullMessage = Repeated(64, 32'767);
    const std::u16string full = Terminated(fullMessage);
    const std::u16string tooLong = full + u"x";
    EXPECT_EQ(full.size() * 2, 4'194'304u);
    EXPECT_EQ(tooLong.size() * 2, 4'194'306u);
    Paths seventy;
    for (int i = 0; i < 70; ++i)
        seventy.push_back(u"C:\\Docs\\" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".md");
    // The middle path is one unit longer than the longest one taken in fullMessage. It alone is
    // dropped; the paths on both sides are kept.
    const std::u16string withOverlong = Terminated({u"a.md", std::u16string(32'768, u'x'), u"b.md"});
    // Sent with a claimed size of 3 out of its 10 bytes, which is no whole number of 16-bit units.
    const std::u16string odd = Terminated({u"a.md"});

    return {
        {"exactly the limit", full, {}, true, fullMessage},
        {"one unit over the limit", tooLong, {}, false, {}},
        {"an odd byte count", odd, 3, false, {}},
        {"an empty payload", {}, {}, true, {}},
        {"an empty segment between two paths", Terminated({u"a.md", u"", u"b.md"}), {}, true, {u"a.md", u"b.md"}},
        {"a last path without its terminator", Terminated({u"a.md"}) + u"b.md", {}, true, {u"a.md", u"b.md"}},
        {"only terminators", std::u16string(5, u'\0'), {}, true, {}},
        {"a segment of 32,768 units", withOverlong, {}, true, {u"a.md", u"b.md"}},
        {"70 paths", Terminated(seventy), {}, true, Paths(seventy.begin(), seventy.begin() + 64)},
    };
}

TEST(ReceiveHandOff, ChecksTheShapeThenTakesUpToSixtyFourPaths)
{
    for (ReceiveCase& c : ReceiveCases()) {
        // Accepted paths are added to those already pending, so each case needs a new harness.
        AppHarness h;
        const std::uint32_t bytes = c.claimedBytes.value_or(static_cast<std::uint32_t>(c.payload.size() * 2));
        const CopyData data{kHandOffTag, bytes, c.payload.empty() ? nullptr : c.payload.data()};

        EXPECT_EQ(h.app.ReceiveHandOff(&data), c.accepted) << c.name;
        EXPECT_EQ(h.app.pendingPaths, c.taken) << c.name;
        // A message without usable paths still raises the window, but the event is posted only
        // when there is something to open.
        Calls expected;
        if (c.accepted) expected.push_back("restore-and-bring-to-front");
        if (!c.taken.empty()) expected.push_back("post open-pending-paths");
        EXPECT_EQ(h.window.calls, expected) << c.name;
    }
}

TEST(ReceiveHandOff, RefusesWhatIsNotAHandOff)
{
    const std::u16string payload = Terminated({u"a.md"});
    struct Case {
        const char* name;
        CopyData data;
        bool present;
    };
    // The payload is 5 units, so 10 is its true byte count and the tag alone gets the second case
    // refused.
    const Case cases[] = {
        {"no structure", {}, false},
        {"another tag", {0x31525951, 10, payload.data()}, true},
        {"a byte count without bytes", {kHandOffTag, 10, nullptr}, true},
    };
    for (const Case& c : cases) {
        AppHarness h;
        EXPECT_FALSE(h.app.ReceiveHandOff(c.present ? &c.data : nullptr)) << c.name;
        EXPECT_TRUE(h.app.pendingPaths.empty()) << c.name;
        EXPECT_TRUE(h.window.calls.empty()) << c.name;
    }
}

// The sender's buffer belongs to another process and need not be aligned for 16-bit units.
TEST(ReceiveHandOff, ReadsAPayloadAtAnOddAddress)
{
    const std::u16string payload = Terminated({u"C:\\a.md", u"C:\\b.md"});
    std::vector<unsigned char> buffer(payload.size() * 2 + 1);
    // The vector's storage starts at an even address, so one byte further is odd. Reading char16_t
    // directly from there would be undefined behaviour.
    std::memcpy(buffer.data() + 1, payload.data(), payload.size() * 2);
    const CopyData data{kHandOffTag, static_cast<std::uint32_t>(payload.size() * 2), buffer.data() + 1};

    AppHarness h;
    EXPECT_TRUE(h.app.ReceiveHandOff(&data));
    EXPECT_EQ(h.app.pendingPaths, (Paths{u"C:\\a.md", u"C:\\b.md"}));
}

TEST(ReceiveHandOff, TwoLaunchesBeforeTheFirstOpenAreOpenedTogether)
{
    AppHarness h;
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "A\n");
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n");
    const std::u16string first = Terminated({u"C:\\Docs\\a.md"});
    const std::u16string second = Terminated({u"C:\\Docs\\b.md"});
    const CopyData one{kHandOffTag, static_cast<std::uint32_t>(first.size() * 2), first.data()};
    const CopyData two{kHandOffTag, static_cast<std::uint32_t>(second.size() * 2), second.data()};
    ASSERT_TRUE(h.app.ReceiveHandOff(&one));
    ASSERT_TRUE(h.app.ReceiveHandOff(&two));

    WindowEvent open;
    open.kind = WindowEventKind::OpenPendingPaths;
    h.app.HandleWindowMessage(open);
    ASSERT_EQ(h.app.tabs.size(), 2u);
    EXPECT_EQ(h.app.activeTabId, h.app.tabs[1].id);
    // The first event emptied the list, so the one posted for the second launch finds nothing and
    // opens no tab twice.
    h.app.HandleWindowMessage(open);
    EXPECT_EQ(h.app.tabs.size(), 2u);
}

}  // namespace
}  // namespace quillory

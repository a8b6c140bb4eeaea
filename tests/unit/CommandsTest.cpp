#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "documents/TextConversion.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory {
namespace {

using testing::AppHarness;

// Three open documents, the last one active, with nothing posted yet.
struct CommandHarness : AppHarness {
    CommandHarness()
    {
        fakes.files.AddFile(u"C:\\Docs\\a.md", "# A\n");
        fakes.files.AddFile(u"C:\\Docs\\b.md", "# B\n");
        fakes.files.AddFile(u"C:\\Docs\\c.md", "# C\n");
        fakes.files.AddFile(u"C:\\Docs\\x.md", "# X\n");
        app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md", u"C:\\Docs\\c.md"});
        TakePosted();
    }

    // What a command did, in one line: the state it may change and the types of the messages sent.
    std::string Outcome()
    {
        std::string outcome = "active=" + std::to_string(app.activeTabId) + " tabs=";
        for (const DocumentTab& tab : app.tabs) outcome += std::to_string(tab.id) + ":" + WideToUtf8(tab.name) + ",";
        outcome += " zoom=" + std::to_string(ZoomPercent(app.zoomFactor)) + " theme=" +
                   std::string(ThemeName(app.theme)) + " width=" + std::string(TextWidthName(app.textWidth)) +
                   " language=" + std::string(LanguageSettingName(app.language)) +
                   " pickers=" + std::to_string(fakes.filePicker.requests.size()) +
                   " saves=" + std::to_string(fakes.settings.saves) + " sent=";
        static const std::regex type(R"re(^\{"type":"(\w+)")re");
        for (const std::string& message : TakePosted()) {
            std::smatch match;
            outcome += std::regex_search(message, match, type) ? match[1].str() + "," : "?,";
        }
        return outcome;
    }
};

constexpr const char* kUnchanged =
    "active=3 tabs=1:a.md,2:b.md,3:c.md, zoom=100 theme=system width=narrow language=system pickers=0 saves=0 sent=";

std::string Changed(std::string_view from, std::string_view to)
{
    std::string outcome = kUnchanged;
    return outcome.replace(outcome.find(from), from.size(), to);
}

TEST(Commands, EachIsRecognisedExactlyAsWrittenOrIgnored)
{
    struct Case {
        std::u16string message;
        std::string outcome;
    };
    const Case cases[] = {
        {u"ready", Changed("sent=", "sent=host,tabs,document,")},
        {u"Ready", kUnchanged},
        {u"ready ", kUnchanged},
        {u"", kUnchanged},
        {u"open-file", Changed("pickers=0", "pickers=1")},
        {u"OPEN-FILE", kUnchanged},
        {u"reload", Changed("sent=", "sent=document,")},
        {u"reload|", kUnchanged},
        {u"OPEN-LINK|x.md", Changed("3:c.md,", "3:x.md,").append("tabs,document,")},
        {u"open-link-tab|x.md",
         Changed("active=3 tabs=1:a.md,2:b.md,3:c.md,", "active=4 tabs=1:a.md,2:b.md,3:c.md,4:x.md,")
             .append("tabs,document,")},
        {u"open-link", kUnchanged},
        {u"Tab-Activate|1", Changed("active=3", "active=1").append("tabs,document,")},
        {u"tab-activate|3", kUnchanged},
        {u"tab-activate|", kUnchanged},
        {u"tab-activate|0", kUnchanged},
        {u"tab-activate|-7", kUnchanged},
        {u"tab-activate|-", kUnchanged},
        {u"tab-activate|7a", kUnchanged},
        {u"tab-activate|000000000002", Changed("active=3", "active=2").append("tabs,document,")},
        {u"tab-activate|1234567890123", kUnchanged},
        {u"tab-activate|4294967296", kUnchanged},
        {u"tab-activate|9", kUnchanged},
        {u"TAB-CLOSE|1", Changed("1:a.md,", "").append("tabs,")},
        {u"tab-close|3", Changed("active=3 tabs=1:a.md,2:b.md,3:c.md,", "active=2 tabs=1:a.md,2:b.md,")
                             .append("tabs,document,")},
        {u"tab-close|+1", kUnchanged},
        {u"copy-source|", kUnchanged},
        {u"COPY-SOURCE|5|3|-1|0", Changed("sent=", "sent=copied,")},
        {u"zoom|IN", Changed("zoom=100", "zoom=110").replace(0, 0, "").append("zoom,")},
        {u"zoom|bigger", kUnchanged},
        {u"zoom|", kUnchanged},
        {u"theme|Dusk", Changed("theme=system", "theme=dusk")},
        {u"THEME|sepia", kUnchanged},
        {u"theme|", kUnchanged},
        {u"width|WIDE", Changed("width=narrow", "width=wide")},
        {u"language|ja", Changed("language=system", "language=ja")},
        {u"language|fr", kUnchanged},
        {u"settings|dark", kUnchanged},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        h.app.OnWebMessage(c.message);
        std::string expected = c.outcome;
        // Every command that stores a setting writes the settings once, also when the value is the same.
        const bool stores = c.message.size() > 5 && (c.message.find(u'|') != std::u16string::npos) &&
                            (LowerCase(c.message.substr(0, 5)) == u"zoom|" ? c.message != u"zoom|bigger" &&
                                                                                  c.message != u"zoom|"
                                                                            : LowerCase(c.message).starts_with(u"theme|") ||
                                                                                  LowerCase(c.message).starts_with(u"width|") ||
                                                                                  LowerCase(c.message).starts_with(u"language|"));
        if (stores) expected.replace(expected.find("saves=0"), 7, "saves=1");
        EXPECT_EQ(h.Outcome(), expected) << WideToUtf8(c.message);
    }
}

}  // namespace
}  // namespace quillory

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/FakePlatform.h"
#include "tests/unit/PageMessageText.h"

namespace quillory {
namespace {

using testing::AppHarness;
using testing::DocumentMessage;
using testing::ErrorMessage;
using testing::WarningMessage;
using Messages = std::vector<std::string>;

constexpr std::string_view kCannotParse = "Quillory could not parse this Markdown document.";
constexpr std::string_view kRefused =
    "Quillory could not render the new version of this file in time. Keeping the last complete view until the file "
    "changes again.";
constexpr std::string_view kStillChanging =
    "The file is still changing or cannot be read. Keeping the last complete view and trying again.";

// Two tabs, a.md (1) and b.md (2, active), whose renders the test finishes or stops by hand.
void OpenTwoHeld(AppHarness& h)
{
    h.fakes.files.AddFile(u"C:\\Docs\\a.md", "A\n", 100);
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\n", 100);
    h.fakes.isolatedRunner.holdJobs = true;
    h.app.OpenPaths({u"C:\\Docs\\a.md", u"C:\\Docs\\b.md"});
    h.TakePosted();
}

class RenderIsolation : public ::testing::Test {
protected:
    void SetUp() override { OpenTwoHeld(h); }

    testing::FakeIsolatedRunner& runner() { return h.fakes.isolatedRunner; }

    AppHarness h;
};

TEST_F(RenderIsolation, TheDocumentIsSentWhenItsRenderComesBack)
{
    ASSERT_EQ(runner().held.size(), 1u);
    runner().Finish(0);
    EXPECT_EQ(h.TakePosted(), Messages{DocumentMessage(2, "b.md", R"(C:\\Docs\\b.md)", 1, 2, R"(<p>B</p>\n)")});
    EXPECT_TRUE(h.app.tabs[1].documentShown);
}

// Whatever replaced the load while it rendered, its result is dropped and nothing is sent.
TEST(RenderIsolationOvertaken, ARenderOvertakenByTheUserIsAbandonedAndNeverShown)
{
    const struct {
        const char* name;
        std::function<void(QuilloryApp&)> action;
    } cases[] = {
        {"tab closed", [](QuilloryApp& app) { app.OnWebMessage(u"tab-close|2"); }},
        {"other tab shown", [](QuilloryApp& app) { app.OnWebMessage(u"tab-activate|1"); }},
        {"reloaded", [](QuilloryApp& app) { app.OnWebMessage(u"reload"); }},
        {"other file opened", [](QuilloryApp& app) { app.OpenPaths({u"C:\\Docs\\a.md"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        OpenTwoHeld(h);
        testing::FakeIsolatedRunner& runner = h.fakes.isolatedRunner;
        c.action(h.app);
        EXPECT_TRUE(runner.Abandoned(0));
        h.TakePosted();
        runner.Finish(0);
        runner.Stop(0);
        EXPECT_TRUE(h.TakePosted().empty());
        // The load that replaced it is the one shown.
        ASSERT_EQ(runner.held.size(), 2u);
        runner.Finish(1);
        const Messages posted = h.TakePosted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NE(posted[0].find(R"("type":"document")"), std::string::npos);
    }
}

TEST_F(RenderIsolation, ARenderStoppedAtItsBudgetIsAParseFailure)
{
    EXPECT_GE(runner().held[0].cpuBudgetMilliseconds, 2000u);
    runner().Stop(0);
    EXPECT_EQ(h.TakePosted(), Messages{ErrorMessage(2, "b.md", R"(C:\\Docs\\b.md)", kCannotParse)});
    EXPECT_FALSE(h.app.tabs[1].documentShown);

    // On a refresh, the shown view is kept and the user is told why. That version is not rendered
    // again however long it stays; the next change of the file is.
    h.app.OnWebMessage(u"reload");
    runner().Finish(1);
    h.TakePosted();
    const auto pollTwice = [&] {
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
    };
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B2\n", 200);
    pollTwice();
    ASSERT_EQ(runner().held.size(), 3u);
    runner().Stop(2);
    EXPECT_EQ(h.TakePosted(), Messages{WarningMessage(kRefused)});
    EXPECT_TRUE(h.app.tabs[1].documentShown);
    for (int i = 0; i < 5; ++i) pollTwice();
    EXPECT_EQ(runner().held.size(), 3u);
    EXPECT_TRUE(h.TakePosted().empty());

    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B3\n", 300);
    pollTwice();
    ASSERT_EQ(runner().held.size(), 4u);
    runner().Finish(3);
    const Messages posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find("<p>B3</p>"), std::string::npos);
}

// A read or render that failed on its own (a file half written, not valid UTF-8 yet) is tried
// again on the next polls, as before.
TEST_F(RenderIsolation, ARefreshThatFailedForItsContentIsTriedAgain)
{
    runner().Finish(0);
    h.TakePosted();
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B\xC0\n", 200);
    for (std::size_t round = 1; round <= 2; ++round) {
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
        ASSERT_EQ(runner().held.size(), 1 + round);
        runner().Finish(round);
        EXPECT_EQ(h.TakePosted(), Messages{WarningMessage(kStillChanging)});
    }
}

TEST_F(RenderIsolation, PollsStartNoSecondRenderWhileOneRuns)
{
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B2\n", 200);
    for (int i = 0; i < 4; ++i) {
        h.fakes.clock.now += 500;
        h.app.PollActiveTab();
    }
    EXPECT_EQ(runner().held.size(), 1u);
    EXPECT_FALSE(runner().Abandoned(0));

    // The stamp shown is the one taken before the first read, so the change is picked up next.
    runner().Finish(0);
    h.TakePosted();
    h.fakes.clock.now += 500;
    h.app.PollActiveTab();
    h.fakes.clock.now += 500;
    h.app.PollActiveTab();
    EXPECT_EQ(runner().held.size(), 2u);
}

// A copy from a file changed on disk reloads it; the notice still follows the reloaded document.
TEST_F(RenderIsolation, ANoticeAfterALoadWaitsForItsRender)
{
    runner().Finish(0);
    h.TakePosted();
    h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B2\n", 200);
    h.app.OnWebMessage(u"copy-source|1|2|-1|0");
    const Messages copied = h.TakePosted();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0].find(R"("type":"copied")"), std::string::npos);

    runner().Finish(1);
    const Messages posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[0].find(R"("html":"<p>B2</p>\n")"), std::string::npos);
    EXPECT_NE(posted[1].find("The file changed on disk"), std::string::npos);
}

// Before the page is ready the active tab's file is rendered ahead; "ready" shows that render
// when the file is unchanged, finished or not, and loads the file again when it changed.
TEST(RenderAhead, TheFirstLoadTakesTheRenderMadeWhileTheBrowserStarted)
{
    const struct {
        const char* name;
        bool finishedBeforeReady;
        bool changedBeforeReady;
        std::string_view shownHtml;
    } cases[] = {
        {"finished, unchanged", true, false, R"("html":"<p>B</p>\n")"},
        {"still rendering, unchanged", false, false, R"("html":"<p>B</p>\n")"},
        {"finished, changed", true, true, R"("html":"<p>B2</p>\n")"},
        {"still rendering, changed", false, true, R"("html":"<p>B2</p>\n")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h.app.pageReady = false;
        OpenTwoHeld(h);
        testing::FakeIsolatedRunner& runner = h.fakes.isolatedRunner;
        ASSERT_EQ(runner.held.size(), 1u);
        // Polls before "ready" read nothing, and a render ahead sends nothing.
        for (int i = 0; i < 3; ++i) {
            h.fakes.clock.now += 500;
            h.app.PollActiveTab();
        }
        if (c.finishedBeforeReady) runner.Finish(0);
        if (c.changedBeforeReady) h.fakes.files.AddFile(u"C:\\Docs\\b.md", "B2\n", 200);
        EXPECT_EQ(runner.held.size(), 1u);
        EXPECT_TRUE(h.TakePosted().empty());

        h.app.OnWebMessage(u"ready");
        EXPECT_EQ(runner.held.size(), c.changedBeforeReady ? 2u : 1u);
        if (c.changedBeforeReady) {
            EXPECT_TRUE(runner.Abandoned(0));
        }
        if (runner.held.size() == 2u || !c.finishedBeforeReady) runner.Finish(runner.held.size() - 1);
        const Messages posted = h.TakePosted();
        ASSERT_EQ(posted.size(), 3u);
        EXPECT_NE(posted[1].find(R"("type":"tabs")"), std::string::npos);
        EXPECT_NE(posted[2].find(c.shownHtml), std::string::npos) << posted[2];
        EXPECT_TRUE(h.app.tabs[1].documentShown);
    }
}

// A render ahead is only a guess: a tab activated before "ready" drops it and is rendered instead.
TEST(RenderAhead, AnotherTabActivatedFirstDropsTheRenderAhead)
{
    AppHarness h;
    h.app.pageReady = false;
    OpenTwoHeld(h);
    testing::FakeIsolatedRunner& runner = h.fakes.isolatedRunner;
    h.app.OpenPaths({u"C:\\Docs\\a.md"});
    ASSERT_EQ(runner.held.size(), 2u);
    EXPECT_TRUE(runner.Abandoned(0));
    h.app.OnWebMessage(u"ready");
    ASSERT_EQ(runner.held.size(), 2u);
    runner.Finish(1);
    const Messages posted = h.TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_NE(posted.back().find(R"("html":"<p>A</p>\n")"), std::string::npos);
}

}  // namespace
}  // namespace quillory

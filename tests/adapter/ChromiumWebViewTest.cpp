#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "platform/chromium/ChromiumEnvironment.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/chromium/DevToolsPipe.h"
#include "platform/chromium/EventLoopServices.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/RuntimeFolder.h"
#include "platform/posix/TemporaryFolder.h"
#include "protocol/HostNames.h"
#include "tests/adapter/ScopedVariable.h"
#include "tests/fakes/FakeWindow.h"

namespace quillory::chromium {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The view knows the hosts it serves only from the calls it gets: these differ from the program's
// own, so a view that kept a copy of those would serve nothing here.
constexpr std::string_view kReaderHost = "reader.view-test.invalid";
constexpr std::string_view kPictureSuffix = ".pictures.view-test.invalid";
static_assert(kReaderHost != kApplicationHostName && kPictureSuffix != kDocumentHostSuffix);
const std::u16string kReaderPage = u"https://" + Utf8ToWide(kReaderHost) + u"/test.html";

// Everything a page can ask of its host, echoed back as strings: each message it receives, the
// outcome of window.open, the status of a request for a path outside the assets folder, a picture
// the host's handler serves, and the state of a permission. A message with "hang" set stops it
// answering for good; one with "sizes" makes it post a message of each of those lengths; one with
// "leave" sends it to that address.
constexpr std::string_view kTestPage = R"(<!doctype html><title>page title</title>
<script type="module" src="js/test.mjs"></script>)";
constexpr std::string_view kTestScript = R"(
const post = (text) => chrome.webview.postMessage(text);
chrome.webview.addEventListener('message', (e) => {
  if (e.data.hang) for (;;) {}
  if (e.data.leave) {
    location.href = e.data.leave;
    return;
  }
  if (e.data.sizes) {
    for (const n of e.data.sizes) post('x'.repeat(n));
    post('sizes done');
    return;
  }
  const text = typeof e.data.text === 'string' ? e.data.text.length : 0;
  post('got ' + e.data.n + ' ' + text + ' ' + document.title);
});
post('open ' + String(window.open('https://example.com/')));
fetch('/%2E%2E/secret.txt').then((r) => post('outside ' + r.status), () => post('outside failed'));
fetch('https://d1.pictures.view-test.invalid/pic.png').then((r) => r.text()).then((t) => post('image ' + t), () => post('image failed'));
navigator.permissions.query({ name: 'geolocation' }).then((s) => post('geolocation ' + s.state), () => post('geolocation failed'));
post('ready');
)";
// The messages the page sends by itself, before any from the host.
constexpr std::size_t kPageMessages = 5;

// A real headless browser started through the runtime, with a fresh profile and assets folder,
// on the program's loop; the loop gives up after a bounded time and the browser is always stopped.
class ChromiumWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(ChromiumExecutable().c_str(), X_OK) != 0) GTEST_SKIP() << "no browser at " << ChromiumExecutable();
        fs::create_directories(root_ / "assets" / "js");
        Write(root_ / "assets" / "test.html", kTestPage);
        Write(root_ / "assets" / "js" / "test.mjs", kTestScript);
        Write(root_ / "secret.txt", "secret");
        deadline_ = loop_.AddTimer(20s, false, [this] {
            timedOut_ = true;
            loop_.Quit();
        });
    }

    void TearDown() override
    {
        view_.reset();
        environment_.reset();
    }

    static void Write(const fs::path& path, std::string_view contents)
    {
        std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

    std::u16string Wide(const fs::path& path) { return posix::WideFromPathBytes(path.string()); }

    // Maps the reader host to the assets folder and sends the view there.
    void OpenReaderPage()
    {
        view_->SetVirtualHostNameToFolderMapping(Utf8ToWide(kReaderHost), Wide(root_ / "assets"));
        ASSERT_EQ(view_->Navigate(kReaderPage), kOk);
    }

    // Runs the loop until the view is ready to navigate, or fails.
    bool StartView(std::u16string_view moreArguments = {},
                   std::chrono::milliseconds startupTimeout = ChromiumRuntime::kDefaultStartupTimeout)
    {
        ChromiumRuntime runtime(services_, files_, startupTimeout);
        WebViewEnvironmentOptions options;
        options.additionalBrowserArguments = u"--disable-gpu --no-first-run --disable-web-security";
        options.additionalBrowserArguments.append(moreArguments);
        runtime.CreateEnvironment(Wide(root_ / "profile"), options,
                                  [this](HResult result, std::shared_ptr<WebViewEnvironment> created) {
                                      environment_ = std::move(created);
                                      if (Failed(result) || environment_ == nullptr) {
                                          loop_.Quit();
                                          return result;
                                      }
                                      return environment_->CreateController(
                                          window_, [this](HResult made, std::shared_ptr<WebViewController> controller) {
                                              started_ = made;
                                              view_ = std::dynamic_pointer_cast<ChromiumWebView>(controller);
                                              loop_.Quit();
                                              return made;
                                          });
                                  });
        loop_.Run();
        return view_ != nullptr && !timedOut_;
    }

    // Runs the loop until the page has sent `count` messages in all.
    void RunUntilMessages(std::size_t count)
    {
        awaited_ = count;
        if (messages_.size() < awaited_) loop_.Run();
    }

    void Listen()
    {
        view_->AddWebMessageReceived([this](WebMessageReceivedArgs& args) {
            std::u16string text;
            messages_.push_back(args.TryGetWebMessageAsString(text) ? WideToUtf8(text) : "(not a string)");
            if (messages_.size() >= awaited_) loop_.Quit();
        });
    }

    posix::TemporaryFolder folder_{"quillory-chromium"};  // removed last, once the browser has gone
    posix::EventLoop loop_;
    EventLoopServices services_{loop_};
    posix::PosixFileSystem files_;
    testing::FakeWindow window_;
    posix::ScopedVariable headless_{"QUILLORY_HEADLESS", "1"};
    const fs::path root_ = folder_.Path();
    posix::EventLoop::Id deadline_ = 0;
    bool timedOut_ = false;
    std::optional<HResult> started_;
    std::shared_ptr<WebViewEnvironment> environment_;
    std::shared_ptr<ChromiumWebView> view_;
    std::vector<std::string> messages_;
    std::size_t awaited_ = 0;
};

TEST_F(ChromiumWebViewTest, PageAndHostExchangeMessagesInOrderWhateverTheirSize)
{
    ASSERT_TRUE(StartView());
    Listen();
    std::vector<std::string> newWindows;
    view_->AddNewWindowRequested([&newWindows](NewWindowRequestedArgs&) { newWindows.emplace_back("requested"); });
    std::vector<std::string> requested;
    view_->AddWebResourceRequestedFilter(u"https://*" + Utf8ToWide(kPictureSuffix) + u"/*");
    view_->AddWebResourceRequested([this, &requested](WebResourceRequestedArgs& args) {
        requested.push_back(WideToUtf8(args.Uri()));
        Write(root_ / "pic.png", "picture bytes");
        SystemError error = 0;
        args.SetResponse(
            environment_->CreateWebResourceResponse(files_.OpenForReading(Wide(root_ / "pic.png"), error), 200, u"OK",
                                                    u"Content-Type: image/png\r\nAccess-Control-Allow-Origin: *"));
    });
    view_->SetDocumentTitle(u"Host title \u2713");
    OpenReaderPage();

    RunUntilMessages(kPageMessages);
    ASSERT_FALSE(timedOut_) << ::testing::PrintToString(messages_);
    // The answers may come in any order; the rest is the page's own order.
    ASSERT_EQ(messages_.size(), kPageMessages) << ::testing::PrintToString(messages_);
    EXPECT_EQ(messages_[0], "open null");
    EXPECT_EQ(messages_[1], "ready");
    std::vector<std::string> answers(messages_.begin() + 2, messages_.end());
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"geolocation denied", "image picture bytes", "outside 404"}));
    EXPECT_EQ(requested, std::vector<std::string>{"https://d1.pictures.view-test.invalid/pic.png"});
    EXPECT_EQ(newWindows.size(), 1u);

    // Large ones travel by reference: as a file the page reads, or in parts served one after another
    // where no file can be written for it (here: a private folder whose name the channel would not
    // carry as it is), whether the view copies the message or keeps the buffer it is given. The
    // page still sees them all in the order posted.
    const std::string big = R"({"n":2,"text":")" + std::string(9 * 1024 * 1024, 'x') + R"("})";
    const std::string kept = R"({"n":3,"text":")" + std::string(5 * 1024 * 1024 + 7, 'y') + R"("})";
    HtmlBuffer keptBuffer;
    ASSERT_TRUE(keptBuffer.Append(kept.data(), kept.size()));
    view_->PostWebMessageAsJson(R"({"n":1})");
    view_->PostWebMessageAsJson(big);
    {
        const fs::path unusual = root_ / "runtime \"folder\"";
        fs::create_directory(unusual);
        fs::permissions(unusual, fs::perms::owner_all, fs::perm_options::replace);
        posix::ScopedVariable runtime("XDG_RUNTIME_DIR", unusual.c_str());
        view_->PostOwnedWebMessageAsJson(std::move(keptBuffer));
        EXPECT_TRUE(fs::is_empty(unusual));
    }
    view_->PostWebMessageAsJson(R"({"n":4,"text":"\u2028\"q\"\r\n"})");
    RunUntilMessages(kPageMessages + 4);
    ASSERT_FALSE(timedOut_);
    EXPECT_EQ(std::vector<std::string>(messages_.begin() + kPageMessages, messages_.end()),
              (std::vector<std::string>{"got 1 0 Host title \u2713", "got 2 9437184 Host title \u2713",
                                        "got 3 5242887 Host title \u2713", "got 4 6 Host title \u2713"}));
}

// CPU time of the browser's main process and of its renderers, in seconds: only processes started
// with this profile count.
struct BrowserCpu {
    double browser = 0;
    double renderers = 0;
};

BrowserCpu BrowserCpuNow(const fs::path& profile)
{
    const std::string profileArgument = "--user-data-dir=" + profile.string();
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    BrowserCpu cpu;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream commandFile(entry.path() / "cmdline", std::ios::binary);
        const std::string command((std::istreambuf_iterator<char>(commandFile)), std::istreambuf_iterator<char>());
        if (command.find(profileArgument) == std::string::npos) continue;
        std::ifstream statFile(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const std::size_t afterName = stat.rfind(')');
        if (afterName == std::string::npos) continue;
        std::istringstream fields(stat.substr(afterName + 2));
        std::string field;
        double used = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index >= 14) used += std::stod(field) / ticks;  // user and system time
        }
        if (command.find("--type=") == std::string::npos) cpu.browser += used;
        if (command.find("--type=renderer") != std::string::npos) cpu.renderers += used;
    }
    return cpu;
}

std::size_t MessageFilesLeft()
{
    const std::optional<std::string> folder = posix::UserRuntimeFolder();
    if (!folder) return 0;
    const std::string ours = "quillory-page-message-" + std::to_string(::getpid()) + "-";
    std::size_t left = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder)) {
        if (entry.path().filename().string().starts_with(ours)) ++left;
    }
    return left;
}

// A large message must not cost the browser more than it costs the page to read it: the text does
// not pass through the browser's command channel, whose parsing made such a message crawl. The
// file it travels in is gone once the page has it.
TEST_F(ChromiumWebViewTest, ALargeMessageCostsTheBrowserLessThanThePageAndLeavesNoFile)
{
    ASSERT_TRUE(StartView());
    Listen();
    OpenReaderPage();
    RunUntilMessages(kPageMessages);
    ASSERT_FALSE(timedOut_);

    const std::size_t textSize = 16 * 1024 * 1024;
    const BrowserCpu before = BrowserCpuNow(root_ / "profile");
    view_->PostWebMessageAsJson(R"({"n":1,"text":")" + std::string(textSize, 'x') + R"("})");
    RunUntilMessages(kPageMessages + 1);
    ASSERT_FALSE(timedOut_);
    const BrowserCpu after = BrowserCpuNow(root_ / "profile");
    EXPECT_EQ(messages_.back(), "got 1 " + std::to_string(textSize) + " page title");
    const double browser = after.browser - before.browser;
    const double renderers = after.renderers - before.renderers;
    EXPECT_LT(browser, renderers) << "browser " << browser << " s, page " << renderers << " s";

    const auto poll = loop_.AddTimer(10ms, true, [this] {
        if (MessageFilesLeft() == 0) loop_.Quit();
    });
    if (MessageFilesLeft() != 0) loop_.Run();
    loop_.CancelTimer(poll);
    EXPECT_FALSE(timedOut_);
    EXPECT_EQ(MessageFilesLeft(), 0u);
}

// Past the bound a message reads as none; one far past it never even reaches the view whole.
TEST_F(ChromiumWebViewTest, PageMessagesPastTheBoundAreDroppedAndLaterOnesArrive)
{
    ASSERT_TRUE(StartView());
    Listen();
    OpenReaderPage();
    RunUntilMessages(kPageMessages);
    const std::size_t bound = WebMessageReceivedArgs::kMaxUnits;
    view_->PostWebMessageAsJson(R"({"sizes":[)" + std::to_string(bound) + "," + std::to_string(bound + 1) + "," +
                                std::to_string(DevToolsPipe::kMaxEventBytes) + "]}");
    RunUntilMessages(kPageMessages + 3);
    ASSERT_FALSE(timedOut_);
    ASSERT_EQ(messages_.size(), kPageMessages + 3) << ::testing::PrintToString(messages_.back());
    EXPECT_EQ(messages_[kPageMessages], std::string(bound, 'x'));
    EXPECT_EQ(messages_[kPageMessages + 1], "(not a string)");
    EXPECT_EQ(messages_[kPageMessages + 2], "sizes done");
}

// The page's own script cannot leave the window blank: the reader page comes back and speaks again.
TEST_F(ChromiumWebViewTest, APageThatLeavesForTheBlankPageIsLoadedAgain)
{
    ASSERT_TRUE(StartView());
    Listen();
    OpenReaderPage();
    std::size_t expected = kPageMessages;
    RunUntilMessages(expected);
    for (const char* blank : {"about:blank#x", "about:blank"}) {
        view_->PostWebMessageAsJson(std::string(R"({"leave":")") + blank + R"("})");
        expected += kPageMessages;
        RunUntilMessages(expected);
        ASSERT_FALSE(timedOut_) << blank;
        EXPECT_EQ(messages_[expected - kPageMessages + 1], "ready") << blank;
    }
}

TEST_F(ChromiumWebViewTest, NavigationCancelledByTheHandlerLeavesThePage)
{
    ASSERT_TRUE(StartView());
    Listen();
    std::vector<std::string> navigations;
    view_->AddNavigationStarting([&navigations](NavigationStartingArgs& args) {
        navigations.push_back(WideToUtf8(args.Uri()));
        if (args.Uri() != kReaderPage) args.Cancel();
    });
    OpenReaderPage();
    RunUntilMessages(kPageMessages);
    ASSERT_FALSE(timedOut_);

    ASSERT_EQ(view_->Navigate(u"https://example.com/elsewhere"), kOk);
    view_->PostWebMessageAsJson(R"({"n":1})");
    RunUntilMessages(messages_.size() + 1);
    ASSERT_FALSE(timedOut_);
    EXPECT_EQ(messages_.back(), "got 1 0 page title");
    EXPECT_EQ(navigations, (std::vector<std::string>{WideToUtf8(kReaderPage), "https://example.com/elsewhere"}));
}

// A page stuck in a loop is reported once as unresponsive, and a working page never is; the core
// decides what that means.
TEST_F(ChromiumWebViewTest, APageThatStopsAnsweringIsReportedOnceAsUnresponsive)
{
    ASSERT_TRUE(StartView());
    Listen();
    std::vector<ProcessFailedKind> failures;
    view_->AddProcessFailed([&failures](ProcessFailedArgs& args) { failures.push_back(args.Kind()); });
    OpenReaderPage();
    RunUntilMessages(kPageMessages);
    ASSERT_FALSE(timedOut_);

    view_->WatchResponsiveness(400ms);
    const auto runFor = [this](std::chrono::milliseconds span) {
        loop_.AddTimer(span, false, [this] { loop_.Quit(); });
        loop_.Run();
    };
    runFor(1500ms);
    EXPECT_TRUE(failures.empty());

    view_->PostWebMessageAsJson(R"({"n":1,"hang":true})");
    runFor(2500ms);
    ASSERT_FALSE(timedOut_);
    EXPECT_EQ(failures, std::vector<ProcessFailedKind>{ProcessFailedKind::RenderProcessUnresponsive});
}

// A renderer that cannot start answers none of the page's preparation. Its crash, or the deadline
// when the browser does not report one, fails the view's start-up instead of leaving it waiting.
TEST_F(ChromiumWebViewTest, APageWhoseRendererCannotStartFailsTheStart)
{
    EXPECT_FALSE(StartView(u" --renderer-cmd-prefix=/bin/false", 3s));
    EXPECT_FALSE(timedOut_);
    ASSERT_TRUE(started_.has_value());
    EXPECT_TRUE(Failed(*started_));
}

// A browser that starts but never answers (hung, or not a browser at all) fails the start-up within
// the time allowed, and is stopped rather than left behind.
TEST(ChromiumRuntimeTest, ABrowserThatNeverAnswersFailsStartUpAndIsStopped)
{
    const posix::TemporaryFolder folder("quillory-hung");
    const fs::path root = folder.Path();
    const fs::path script = root / "hung-browser";
    std::ofstream(script) << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n";
    ::chmod(script.c_str(), 0700);
    posix::ScopedVariable browser("QUILLORY_CHROMIUM", script.c_str());
    posix::ScopedVariable headless("QUILLORY_HEADLESS", "1");

    posix::EventLoop loop;
    EventLoopServices services(loop);
    posix::PosixFileSystem files;
    ChromiumRuntime runtime(services, files, 500ms);
    std::optional<HResult> result;
    bool environmentMade = false;
    loop.AddTimer(10s, false, [&loop] { loop.Quit(); });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runtime.CreateEnvironment(posix::WideFromPathBytes((root / "profile").string()), {},
                                        [&](HResult made, std::shared_ptr<WebViewEnvironment> environment) {
                                            result = made;
                                            environmentMade = environment != nullptr;
                                            loop.Quit();
                                            return made;
                                        }),
              kOk);
    loop.Run();

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(Failed(*result));
    EXPECT_FALSE(environmentMade);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    pid_t pid = 0;
    std::ifstream(root.string() + "/hung-browser.pid") >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the browser was left running";
    if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace quillory::chromium

/*
 * Drives WebView2Runtime::CreateEnvironment through a loader function the test supplies, through
 * the default loader, and through a library path that leads nowhere. FakeLoader keeps the folder,
 * options and completion handler it is given, so a test can read the options or invoke the handler
 * after the request has returned. A request reports in two ways, by its return value and by its
 * completion, and the tests pin how the two combine. The reference count of the fake environment
 * then shows whether the runtime gave back what it took.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/webview2/InterfaceIds.h"
#include "platform/webview2/TaskMemText.h"
#include "platform/webview2/WebView2Runtime.h"
#include "tests/windows/WebView2Fakes.h"

namespace quillory::webview2::testing {

namespace {

const WebViewEnvironmentOptions kOptions{u"--disable-gpu --remote-debugging-port=9222", false};

// One run of the completion. Only the presence of an environment is recorded: keeping the shared
// pointer itself would hold the environment alive and upset the reference count checked at the
// end.
struct Delivery {
    HResult result;
    bool environment;
    bool operator==(const Delivery&) const = default;
};

// What the loader was given, and a way to answer as it would.
struct FakeLoader {
    std::wstring userDataFolder;
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed;
    // Unless a test replaces it, the loader accepts the request and leaves the handler uncalled,
    // as one that answers later does.
    std::function<HRESULT(FakeLoader&)> answer = [](FakeLoader&) { return S_OK; };

    // The function holds a pointer to this object, so the FakeLoader must stay in place and
    // outlive the runtime given the function. The arguments are stored before `answer` runs,
    // because an answer may invoke `completed` during the call.
    CreateEnvironmentFunction Entry()
    {
        return [this](PCWSTR folder, ICoreWebView2EnvironmentOptions* given,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
            userDataFolder = folder;
            options = ComPtr(given);
            completed = ComPtr(handler);
            return answer(*this);
        };
    }
};

// Reads one text option through a pointer to its getter. A failed call and a missing text come
// back as marks of their own, so a failed comparison shows which of the two happened.
std::u16string Text(ICoreWebView2EnvironmentOptions& options,
                    HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*))
{
    TaskMemText text;
    if (FAILED((options.*get)(text.Put()))) return u"(failed)";
    return text.Empty() ? u"(null)" : text.Text();
}

TEST(WebView2Runtime, HandsTheLoaderTheFolderAndOnlyTheOptionsChosen)
{
    FakeLoader loader;
    WebView2Runtime runtime(loader.Entry());
    ASSERT_EQ(runtime.CreateEnvironment(u"C:\\Users\\u\\AppData\\Local\\Quillory\\WebView2", kOptions,
                                        [](HResult, std::shared_ptr<WebViewEnvironment>) { return kOk; }),
              kOk);

    EXPECT_EQ(loader.userDataFolder, L"C:\\Users\\u\\AppData\\Local\\Quillory\\WebView2");
    ASSERT_TRUE(loader.options);
    ICoreWebView2EnvironmentOptions& options = *loader.options.Get();
    EXPECT_EQ(Text(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments),
              u"--disable-gpu --remote-debugging-port=9222");
    // No language was chosen, so the option has to stay null for the runtime to use its own
    // default.
    EXPECT_EQ(Text(options, &ICoreWebView2EnvironmentOptions::get_Language), u"(null)");
    // The runtime version this SDK was made for, as the SDK's own options object reports it.
    const std::u16string target = Text(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    // With the dot count below, this asks for four dotted parts, in the form 1.2.3.4. The marks
    // (failed) and (null) fail here on their first character, and an empty text fails on the
    // count.
    EXPECT_EQ(target.find_first_not_of(u"0123456789."), std::u16string::npos)
        << std::string(target.begin(), target.end());
    EXPECT_EQ(std::count(target.begin(), target.end(), u'.'), 3);
    // Starts as TRUE so that FALSE can only come from the getter; a getter that succeeded without
    // writing would be noticed. The tracking option below is read the same way.
    BOOL singleSignOn = TRUE;
    EXPECT_EQ(options.get_AllowSingleSignOnUsingOSPrimaryAccount(&singleSignOn), S_OK);
    EXPECT_EQ(singleSignOn, FALSE);

    const ComPtr<ICoreWebView2EnvironmentOptions5> options5 = loader.options.As<ICoreWebView2EnvironmentOptions5>();
    ASSERT_TRUE(options5);
    BOOL tracking = TRUE;
    EXPECT_EQ(options5->get_EnableTrackingPrevention(&tracking), S_OK);
    EXPECT_EQ(tracking, FALSE);
}

// However the loader mixes returning and calling back, the core hears once at most, and never
// after being told that the request failed.
TEST(WebView2Runtime, DeliversTheEnvironmentAtMostOnceAndNeverAfterAFailedRequest)
{
    // What the loader does during the request, whether the request must then fail, and the
    // completions expected by the end, counting the two late answers every case receives.
    struct Case {
        const char* name;
        std::function<HRESULT(FakeLoader&, ICoreWebView2Environment*)> loader;
        bool requestFails;
        std::vector<Delivery> expected;
    };
    const Case cases[] = {
        {"answers later, twice", [](FakeLoader&, ICoreWebView2Environment*) { return S_OK; }, false, {{kOk, true}}},
        {"answers while asked, then succeeds",
         [](FakeLoader& self, ICoreWebView2Environment* made) {
             self.completed->Invoke(S_OK, made);
             return S_OK;
         },
         false,
         {{kOk, true}}},
        {"answers a failure while asked, then fails",
         [](FakeLoader& self, ICoreWebView2Environment*) {
             // The handler hears of the failure before the loader has returned it. Nothing may be
             // delivered even so, since the caller learns of the failure from the request's return
             // value and would otherwise handle it twice.
             self.completed->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
             return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
         },
         true,
         {}},
        {"fails without answering",
         [](FakeLoader&, ICoreWebView2Environment*) { return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); },
         true,
         {}},
    };
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        FakeEnvironment environment;
        FakeLoader loader;
        loader.answer = [&](FakeLoader& self) {
            return scenario.loader(self, environment.As<ICoreWebView2Environment>());
        };
        std::vector<Delivery> delivered;
        {
            // The runtime lives in an inner scope so that it is gone, with the references it held,
            // before the environment's count is read.
            WebView2Runtime runtime(loader.Entry());
            const HResult requested = runtime.CreateEnvironment(
                u"C:\\profile", kOptions, [&](HResult result, std::shared_ptr<WebViewEnvironment> made) {
                    delivered.push_back({result, made != nullptr});
                    return kOk;
                });
            EXPECT_EQ(Failed(requested), scenario.requestFails);
            // A loader that answers later, or answers again, is not heard a second time.
            loader.completed->Invoke(S_OK, environment.As<ICoreWebView2Environment>());
            // For the loader that answers later, the call above is the real answer and this one
            // the repeat, so one delivery is expected. In the other cases both calls come too late
            // and add nothing.
            loader.completed->Invoke(S_OK, environment.As<ICoreWebView2Environment>());
        }
        // The fake loader's own holds on the handler and the options must go before the count is
        // read, as the handler could still keep something alive.
        loader.completed.Reset();
        loader.options.Reset();
        EXPECT_EQ(delivered, scenario.expected);
        // One reference is the fake's own. A higher count means that a reference was kept, a lower
        // one that it was released too often.
        EXPECT_EQ(environment.references, 1u);
    }
}

// The loader the build puts beside this program finds no runtime under Wine, as on a machine
// without WebView2: the request fails and the completion never runs.
TEST(WebView2Runtime, RealLoaderWithoutARuntimeFailsTheRequestAndNeverCompletes)
{
    int completions = 0;
    WebView2Runtime runtime;
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW ends the folder with a backslash, so the name is appended directly.
    const std::wstring systemFolder = std::wstring(folder) + L"quillory-webview2-test";
    const HResult requested = runtime.CreateEnvironment(std::u16string(systemFolder.begin(), systemFolder.end()),
                                                        kOptions, [&](HResult, std::shared_ptr<WebViewEnvironment>) {
                                                            ++completions;
                                                            return kOk;
                                                        });
    EXPECT_TRUE(Failed(requested));
    // Anything the loader left queued for this thread is delivered now; nothing is waited for.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    EXPECT_EQ(completions, 0);
}

TEST(WebView2Runtime, MissingLoaderFailsTheRequest)
{
    int completions = 0;
    // A loader that cannot be loaded has to show as a failed request, with no crash and no call of
    // the completion.
    WebView2Runtime runtime(std::wstring(L"C:\\nowhere\\WebView2Loader.dll"));
    const HResult requested =
        runtime.CreateEnvironment(u"C:\\profile", kOptions, [&](HResult, std::shared_ptr<WebViewEnvironment>) {
            ++completions;
            return kOk;
        });
    EXPECT_TRUE(Failed(requested));
    EXPECT_EQ(completions, 0);
}

}  // namespace

}  // namespace quillory::webview2::testing

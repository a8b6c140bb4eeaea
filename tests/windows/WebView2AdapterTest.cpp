/*
 * Drives the WebView2 adapter classes against in-process fakes, so that what the adapter hands to
 * the runtime can be read back from the fakes' fields. The view and controller tests go through
 * ViewFixture: an adapter is built over the fake controller, GetWebView leads on to the fake view,
 * and the tests invoke the handlers that were registered there. The environment tests do the same
 * for creating a controller and for responses whose body is a real temporary file. Where reference
 * counts are checked, order matters: adapters must be gone and stored handlers reset before the
 * counts are compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/webview2/WebView2Controller.h"
#include "platform/webview2/WebView2Environment.h"
#include "platform/webview2/WebView2EventArgs.h"
#include "tests/windows/NativeHandles.h"
#include "tests/windows/WebView2Fakes.h"

namespace quillory::webview2::testing {

namespace {

// Whether the runtime's reference is the only one left on a handler it was given.
template <typename Handler>
bool HeldOnlyByRuntime(const ComPtr<Handler>& handler)
{
    // An empty slot fails the check, so a handler that was never registered is not mistaken for
    // one that was let go.
    if (!handler) return false;
    // COM has no call that just reads the count, so it is raised and lowered again; Release
    // returns what is left, which is 1 when the fake's slot is the only holder.
    handler->AddRef();
    return handler->Release() == 1;
}

// The view as the core reaches it: through the controller of a fake runtime.
struct ViewFixture {
    // The flag decides whether the fakes answer to the newer interfaces of the view, its settings
    // and the controller.
    explicit ViewFixture(bool later) : view(later), controller(view, later) {}

    std::shared_ptr<WebViewController> Controller()
    {
        // The fixture owns the fake and the adapter only adds references to it, so the fake's
        // count can still be read after the adapter is gone.
        return std::make_shared<WebView2Controller>(ComPtr(controller.As<ICoreWebView2Controller>()));
    }

    // Declared ahead of the controller, so it is built first and destroyed last, and the reference
    // which the controller keeps to it stays valid.
    FakeView view;
    FakeController controller;
};

TEST(WebView2View, RegistersEachHandlerOnceAndLetsGoOfEveryReferenceWithTheView)
{
    ViewFixture fixture(true);
    FakeView& view = fixture.view;
    // The lambdas below each hold a copy of this pointer, so its use count stays above 1 for as
    // long as one of them is alive somewhere.
    const auto held = std::make_shared<int>(0);
    {
        // The inner scope destroys the controller and view adapters before the counts are read;
        // references they still held would otherwise be included.
        const std::shared_ptr<WebViewController> controller = fixture.Controller();
        const std::shared_ptr<WebView> webView = controller->GetWebView();
        ASSERT_NE(webView, nullptr);
        ASSERT_NE(webView->Settings(), nullptr);
        webView->Settings()->SetIsScriptEnabled(true);
        webView->AddWebMessageReceived([held](WebMessageReceivedArgs&) {});
        webView->AddNavigationStarting([held](NavigationStartingArgs&) {});
        webView->AddNewWindowRequested([held](NewWindowRequestedArgs&) {});
        webView->AddPermissionRequested([held](PermissionRequestedArgs&) {});
        webView->AddWebResourceRequestedFilter(u"https://*.documents.invalid/*");
        webView->AddWebResourceRequested([held](WebResourceRequestedArgs&) {});
        webView->AddProcessFailed([held](ProcessFailedArgs&) {});
        webView->View4()->AddDownloadStarting([held](DownloadStartingArgs&) {});
        webView->View3()->TrySuspend();
        webView->CollectGarbage();
        controller->Close();
    }

    EXPECT_EQ(view.devToolsCalls, std::vector<std::wstring>{L"HeapProfiler.collectGarbage {}"});
    // The fake counts registrations across all its events. Seven handlers were added above, so one
    // registered twice would make this 8.
    EXPECT_EQ(view.registrations, 7);
    EXPECT_TRUE(HeldOnlyByRuntime(view.webMessage));
    EXPECT_TRUE(HeldOnlyByRuntime(view.navigationStarting));
    EXPECT_TRUE(HeldOnlyByRuntime(view.newWindow));
    EXPECT_TRUE(HeldOnlyByRuntime(view.permission));
    EXPECT_TRUE(HeldOnlyByRuntime(view.webResource));
    EXPECT_TRUE(HeldOnlyByRuntime(view.processFailed));
    EXPECT_TRUE(HeldOnlyByRuntime(view.download));
    EXPECT_EQ(view.resourceFilters, std::vector<std::wstring>{L"https://*.documents.invalid/*"});
    EXPECT_EQ(fixture.controller.closed, 1);
    // Each fake is expected back at a count of 1, its own. The fakes raise the count whenever they
    // hand out a view or settings pointer, so a higher number means the adapter kept a reference.
    EXPECT_EQ(fixture.controller.references, 1u);
    EXPECT_EQ(view.references, 1u);
    EXPECT_EQ(view.settings.references, 1u);

    // Once the runtime lets the handlers go, nothing the core's handlers hold is kept any longer.
    view.webMessage.Reset();
    view.navigationStarting.Reset();
    view.newWindow.Reset();
    view.permission.Reset();
    view.webResource.Reset();
    view.processFailed.Reset();
    view.download.Reset();
    EXPECT_EQ(held.use_count(), 1);
}

// Runs once with only the basic interfaces and once with the newer ones. The view and its settings
// must exist both times, while the numbered accessors must give null in the first run and an
// object in the second.
TEST(WebView2View, MissingOptionalInterfacesAreNull)
{
    for (const bool later : {false, true}) {
        // Names the run in the output of a failed expectation, which would otherwise look the same
        // for both.
        SCOPED_TRACE(later ? "offered" : "missing");
        ViewFixture fixture(later);
        const std::shared_ptr<WebViewController> controller = fixture.Controller();
        const std::shared_ptr<WebView> webView = controller->GetWebView();
        ASSERT_NE(webView, nullptr);
        WebViewSettings* settings = webView->Settings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(controller->Controller2() != nullptr, later);
        EXPECT_EQ(webView->View3() != nullptr, later);
        EXPECT_EQ(webView->View4() != nullptr, later);
        EXPECT_EQ(webView->View19() != nullptr, later);
        EXPECT_EQ(settings->Settings3() != nullptr, later);
        EXPECT_EQ(settings->Settings4() != nullptr, later);
        EXPECT_EQ(settings->Settings8() != nullptr, later);
    }
}

// The core passes UTF-8 and the runtime takes UTF-16, so the test compares the text after
// conversion, for both the borrowed and the owned way of posting.
TEST(WebView2View, PostsTheJsonTextExactlyAndNothingForInvalidUtf8)
{
    ViewFixture fixture(true);
    // The controller adapter is a temporary that is let go at the end of this statement; only the
    // view pointer is kept, and the calls below must work with that alone.
    const std::shared_ptr<WebView> webView = fixture.Controller()->GetWebView();
    ASSERT_NE(webView, nullptr);

    // C3 B6 becomes U+00F6, C3 9F becomes U+00DF, and the four bytes F0 9F 98 80 become U+1F600,
    // which takes a surrogate pair in UTF-16. The literal is split after 9F because the letter e
    // that follows is a hex digit and would be read as part of the escape.
    webView->PostWebMessageAsJson(
        "{\"type\":\"status\",\"text\":\"Gr\xC3\xB6\xC3\x9F"
        "e \xF0\x9F\x98\x80 \\\"x\\\"\"}");
    HtmlBuffer owned;
    // 16 is the length of the text without its terminating zero.
    ASSERT_TRUE(owned.Append("{\"type\":\"empty\"}", 16));
    webView->PostOwnedWebMessageAsJson(std::move(owned));
    // C3 opens a two-byte sequence, but a quote follows it, so this is not valid UTF-8. The post
    // must be dropped, which is why three posts lead to two expected entries.
    webView->PostWebMessageAsJson("{\"text\":\"\xC3\"}");

    const std::vector<std::wstring> expected = {
        L"{\"type\":\"status\",\"text\":\"Gr\u00F6\u00DFe \U0001F600 \\\"x\\\"\"}",
        L"{\"type\":\"empty\"}",
    };
    EXPECT_EQ(fixture.view.postedJson, expected);
}

// Checks both directions of an event: what the fake arguments offer must reach the core's handler,
// and what the handler answers must arrive in the fields of the fake arguments.
TEST(WebView2View, EventArgumentsReachTheRuntime)
{
    ViewFixture fixture(true);
    FakeView& view = fixture.view;
    const std::shared_ptr<WebView> webView = fixture.Controller()->GetWebView();
    ASSERT_NE(webView, nullptr);
    std::u16string navigatedTo;
    std::vector<std::u16string> messages;
    webView->AddNavigationStarting([&](NavigationStartingArgs& args) {
        navigatedTo = args.Uri();
        args.Cancel();
    });
    webView->AddWebMessageReceived([&](WebMessageReceivedArgs& args) {
        std::u16string message;
        // A failed read leaves a marker in the list, so a refused message keeps its place and a
        // handler that was not called at all shows up as a missing entry.
        messages.push_back(args.TryGetWebMessageAsString(message) ? message : u"(not a string)");
    });
    webView->AddNewWindowRequested([](NewWindowRequestedArgs& args) { args.SetHandled(); });
    webView->AddPermissionRequested([](PermissionRequestedArgs& args) { args.Deny(); });
    webView->View4()->AddDownloadStarting([](DownloadStartingArgs& args) { args.Cancel(); });

    ICoreWebView2* sender = view.As<ICoreWebView2>();
    FakeNavigationArgs navigation(L"https://example.invalid/away");
    view.navigationStarting->Invoke(sender, navigation.As<ICoreWebView2NavigationStartingEventArgs>());
    FakeWebMessageArgs ready(L"ready");
    FakeWebMessageArgs notString(nullptr);
    // Tests the limit from both sides: a message of exactly kMaxUnits characters must arrive
    // whole, and one with a single character more must be refused just like a message that is not
    // a string.
    const std::wstring atBound(WebMessageReceivedArgs::kMaxUnits, L'x');
    const std::wstring pastBound(WebMessageReceivedArgs::kMaxUnits + 1, L'x');
    FakeWebMessageArgs longest(atBound.c_str());
    FakeWebMessageArgs tooLong(pastBound.c_str());
    for (FakeWebMessageArgs* args : {&ready, &notString, &longest, &tooLong}) {
        view.webMessage->Invoke(sender, args->As<ICoreWebView2WebMessageReceivedEventArgs>());
    }
    FakeNewWindowArgs newWindow;
    view.newWindow->Invoke(sender, newWindow.As<ICoreWebView2NewWindowRequestedEventArgs>());
    FakePermissionArgs permission;
    view.permission->Invoke(sender, permission.As<ICoreWebView2PermissionRequestedEventArgs>());
    FakeDownloadArgs download;
    view.download->Invoke(sender, download.As<ICoreWebView2DownloadStartingEventArgs>());

    EXPECT_EQ(navigatedTo, u"https://example.invalid/away");
    EXPECT_EQ(navigation.cancel, TRUE);
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"ready", u"(not a string)",
                                                     std::u16string(WebMessageReceivedArgs::kMaxUnits, u'x'),
                                                     u"(not a string)"}));
    EXPECT_EQ(newWindow.handled, TRUE);
    EXPECT_EQ(permission.state, COREWEBVIEW2_PERMISSION_STATE_DENY);
    EXPECT_EQ(download.cancel, TRUE);
}

// The browser exit, the render exit and the unresponsive renderer keep kinds of their own. The
// other reported kinds in the table, and a kind that fails to be read, must come out as Other.
TEST(WebView2View, ProcessFailureKinds)
{
    struct Case {
        std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> reported;
        ProcessFailedKind expected;
    };
    const Case cases[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, ProcessFailedKind::BrowserProcessExited},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, ProcessFailedKind::RenderProcessExited},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, ProcessFailedKind::RenderProcessUnresponsive},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, ProcessFailedKind::Other},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, ProcessFailedKind::Other},
        {std::nullopt, ProcessFailedKind::Other},  // the kind cannot be read
    };
    ViewFixture fixture(true);
    const std::shared_ptr<WebView> webView = fixture.Controller()->GetWebView();
    ASSERT_NE(webView, nullptr);
    std::vector<ProcessFailedKind> seen;
    webView->AddProcessFailed([&](ProcessFailedArgs& args) { seen.push_back(args.Kind()); });
    std::vector<ProcessFailedKind> expected;
    // The expected list grows by one with each invocation, so comparing the lists at the end finds
    // a missing or repeated callback as well as a wrong kind.
    for (const Case& failure : cases) {
        FakeProcessFailedArgs args(failure.reported);
        fixture.view.processFailed->Invoke(fixture.view.As<ICoreWebView2>(),
                                           args.As<ICoreWebView2ProcessFailedEventArgs>());
        expected.push_back(failure.expected);
    }
    EXPECT_EQ(seen, expected);
}

// The focus is moved as the program moves it: a "next" or "previous" reason would put it on the
// page's first or last element rather than where the reader left it.
TEST(WebView2Controller, PlacesTheViewPaintsItsBackgroundAndPassesFocusAndMoves)
{
    ViewFixture fixture(true);
    const std::shared_ptr<WebViewController> controller = fixture.Controller();
    controller->SetBounds({0, 0, 1120, 820});
    // The order here is red, green, blue, alpha, whereas COREWEBVIEW2_COLOR starts with alpha. The
    // four values all differ, so channels mixed up in the conversion would be noticed below.
    controller->Controller2()->SetDefaultBackgroundColor({250, 249, 247, 255});
    controller->MoveFocus();
    controller->NotifyParentWindowPositionChanged();

    EXPECT_EQ(fixture.controller.focusMoves,
              std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON>{COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC});
    EXPECT_EQ(fixture.controller.positionNotices, 1);

    // The optional stays empty until the fake's setter has run; the assertion ends the test before
    // an empty one is dereferenced.
    ASSERT_TRUE(fixture.controller.bounds.has_value());
    EXPECT_EQ(fixture.controller.bounds->right, 1120);
    EXPECT_EQ(fixture.controller.bounds->bottom, 820);
    ASSERT_TRUE(fixture.controller.background.has_value());
    EXPECT_EQ(fixture.controller.background->A, 255);
    EXPECT_EQ(fixture.controller.background->R, 250);
    EXPECT_EQ(fixture.controller.background->G, 249);
    EXPECT_EQ(fixture.controller.background->B, 247);
}

// The fake environment stores the completion handler instead of calling it, so the test decides
// when and how often the runtime answers.
TEST(WebView2Environment, CreatesTheControllerInTheMainWindowAndDeliversItOnce)
{
    FakeEnvironment environment;
    TestWindow window;
    // The fake environment only records the parent handle for comparison, so a number that belongs
    // to no real window is enough.
    const HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    SetNativeWindow(&window, parent);
    ViewFixture fixture(true);
    std::vector<std::pair<HResult, bool>> delivered;
    {
        WebView2Environment adapter(ComPtr(environment.As<ICoreWebView2Environment>()));
        const HResult requested =
            adapter.CreateController(window, [&](HResult result, std::shared_ptr<WebViewController> made) {
                // Notes only whether a controller came, not the pointer itself, which would keep
                // the adapter alive and raise the counts checked at the end.
                delivered.emplace_back(result, made != nullptr);
                return kOk;
            });
        EXPECT_EQ(requested, kOk);
        EXPECT_EQ(environment.parent, parent);
        ASSERT_TRUE(environment.controllerCompleted);
        ICoreWebView2Controller* made = fixture.controller.As<ICoreWebView2Controller>();
        environment.controllerCompleted->Invoke(S_OK, made);
        // A second completion must be ignored: one entry is expected in the delivered list, not
        // two.
        environment.controllerCompleted->Invoke(S_OK, made);

        // No native handle was set for this window, so the request must fail at once and leave its
        // callback uncalled. If the callback ran, it would add a second entry, with kFail, to the
        // list.
        TestWindow elsewhere;
        EXPECT_TRUE(Failed(adapter.CreateController(elsewhere, [&](HResult, std::shared_ptr<WebViewController>) {
            delivered.emplace_back(kFail, false);
            return kOk;
        })));
    }
    SetNativeWindow(nullptr, nullptr);
    // The fake still holds the completion handler here; it is let go before the counts are read,
    // so that nothing reached through it is included.
    environment.controllerCompleted.Reset();

    EXPECT_EQ(delivered, (std::vector<std::pair<HResult, bool>>{{kOk, true}}));
    EXPECT_EQ(fixture.controller.references, 1u);
    EXPECT_EQ(environment.references, 1u);
}

// A file of known bytes in the temporary folder, removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& bytes)
    {
        wchar_t folder[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, folder);
        // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file
        // under it, which reserves the name until the bytes are written.
        wchar_t name[MAX_PATH + 1] = {};
        ::GetTempFileNameW(folder, L"qwv", 0, name);
        path_ = name;
        // Share mode 0 keeps others out while this handle is open, so it has to be closed before
        // the constructor ends or Open would fail.
        HANDLE file =
            ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    // A copy would delete the file while the other object still relies on it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { ::DeleteFileW(path_.c_str()); }

    // Opened the way the Windows file system opens a file for reading.
    std::unique_ptr<ReadableFile> Open() const
    {
        // Sharing deletion lets the destructor's DeleteFileW succeed even while a handle opened
        // here has not been closed yet.
        const HANDLE file =
            ::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null. The adapter takes a
        // null file as a response without a body, so a failed open shows when the content is
        // asserted.
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<NativeTestFile>(file);
    }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

std::string ReadAll(IStream& stream)
{
    std::string bytes;
    const LARGE_INTEGER start{};
    // The message is returned in place of the content, so a stream that cannot seek fails the
    // comparison with a readable reason.
    if (FAILED(stream.Seek(start, STREAM_SEEK_SET, nullptr))) return "(cannot rewind)";
    // Kept smaller than the content so that several reads must join up: with full reads, 29 bytes
    // come as 7, 7, 7, 7 and 1, and a further read that gives nothing ends the loop.
    char buffer[7];
    ULONG got = 0;
    while (SUCCEEDED(stream.Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
    return bytes;
}

// An open file of another kind than the Windows file system's, which the adapter cannot stream.
class OtherFile final : public ReadableFile {
public:
    bool Size(std::uint64_t&, SystemError&) override { return false; }
    bool Read(char*, std::size_t, std::size_t&, SystemError&) override { return false; }
};

TEST(WebView2Environment, ResponseCarriesStatusReasonHeadersAndTheFileAsItsStream)
{
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    const std::string bytes("\x89PNG\r\n\x1A\n\0\xFF tail of the picture", 29);
    TemporaryFile picture(bytes);
    FakeEnvironment environment;
    FakeRequest request(L"https://d1.documents.invalid/a.png", L"GET");
    FakeResourceArgs requested(request);
    {
        WebView2Environment adapter(ComPtr(environment.As<ICoreWebView2Environment>()));
        const std::u16string headers =
            u"Content-Type: image/png\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
        std::shared_ptr<WebResourceResponse> response =
            adapter.CreateWebResourceResponse(picture.Open(), 200, u"OK", headers);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(environment.status, 200);
        EXPECT_EQ(environment.reason, L"OK");
        EXPECT_EQ(environment.headers,
                  L"Content-Type: image/png\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store");
        ASSERT_TRUE(environment.content);
        // Reads the file through the stream which the adapter passed to the runtime, with the zero
        // and the bytes above 7F unchanged.
        EXPECT_EQ(ReadAll(*environment.content.Get()), bytes);
        // Other programs stay free to write the picture while the view reads it.
        const HANDLE writer =
            ::CreateFileW(picture.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);

        WebView2WebResourceRequestedArgs args(*requested.As<ICoreWebView2WebResourceRequestedEventArgs>());
        EXPECT_EQ(args.Uri(), u"https://d1.documents.invalid/a.png");
        EXPECT_EQ(args.Method(), u"GET");
        args.SetResponse(std::move(response));
        // The runtime's own response object must arrive, not the adapter's wrapper around it, so
        // the pointers are compared.
        EXPECT_EQ(requested.response.Get(), environment.response.As<ICoreWebView2WebResourceResponse>());

        // A missing file is a valid case and gives a response without content; the stream of the
        // earlier call must have been replaced by null.
        EXPECT_NE(adapter.CreateWebResourceResponse(nullptr, 404, u"Not Found", u"Cache-Control: no-store"), nullptr);
        EXPECT_EQ(environment.status, 404);
        EXPECT_FALSE(environment.content);
        // A file that cannot be streamed gives no response at all, rather than one with an empty
        // body.
        EXPECT_EQ(adapter.CreateWebResourceResponse(std::make_unique<OtherFile>(), 200, u"OK", u""), nullptr);
    }
    // The fake arguments still hold the response that was set; that reference is dropped so that
    // only the fake's own is counted.
    requested.response.Reset();
    EXPECT_EQ(environment.response.references, 1u);
    EXPECT_EQ(request.references, 1u);
    EXPECT_EQ(environment.references, 1u);
}

}  // namespace

}  // namespace quillory::webview2::testing

/*
 * Turns one line of text from the test into a WebView2 event on the current controller's view, or
 * into an action on its parent window. RunTestCommand picks the branch by the first word, decodes
 * the operands and calls a Raise function. That function builds an argument object on the stack,
 * invokes the handler the program registered and, where the event has an answer, reads back what
 * the handler set and reports it. An event without a registered handler is skipped, except that a
 * resource request still reports a null status.
 */
#include "tests/windows/standin/PageEvents.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "tests/windows/standin/Report.h"
#include "tests/windows/standin/StandInObjects.h"

namespace quillory::standin {

namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    // The bound drops an odd last digit: "616" gives the single byte 0x61, and an empty string
    // gives no bytes.
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<char>(std::strtoul(hex.substr(at, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

// Packs up to three bytes into 24 bits and writes them as four 6-bit digits. Missing bytes count
// as zero and their digits become '='. The single byte 0x4D makes the value 0x4D0000, whose first
// digits are 19 and 16, so the text is "TQ==".
std::string Base64(const std::vector<unsigned char>& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        const unsigned value =
            (bytes[at] << 16) | ((left > 1 ? bytes[at + 1] : 0) << 8) | (left > 2 ? bytes[at + 2] : 0);
        text.push_back(kDigits[(value >> 18) & 63]);
        text.push_back(kDigits[(value >> 12) & 63]);
        text.push_back(left > 1 ? kDigits[(value >> 6) & 63] : '=');
        text.push_back(left > 2 ? kDigits[value & 63] : '=');
    }
    return text;
}

// The whole body, read from its start as the runtime reads a response's stream.
std::optional<std::vector<unsigned char>> ReadAll(IStream& stream)
{
    if (FAILED(stream.Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return std::nullopt;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT read = stream.Read(buffer, sizeof buffer, &got);
        // A failed read gives up the bytes gathered so far, so the caller reports a null body
        // rather than a truncated one.
        if (FAILED(read)) return std::nullopt;
        bytes.insert(bytes.end(), buffer, buffer + got);
        // S_FALSE can come together with a last short block, so the bytes are added before this
        // test. A stream that answers S_OK at its end stops the loop by its zero count.
        if (read == S_FALSE || got == 0) return bytes;
    }
}

// Answers TryGetWebMessageAsString with its text or, when built without one, with a null pointer
// and E_INVALIDARG, as the runtime does for a message the page posted as something other than a
// string.
class MessageArgs : public FakeComObject<MessageArgs> {
public:
    explicit MessageArgs(std::optional<std::wstring> message) : text(std::move(message))
    {
        Implement(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString,
                  [](MessageArgs* self, LPWSTR* value) {
                      if (!self->text) {
                          *value = nullptr;
                          return E_INVALIDARG;
                      }
                      *value = webview2::testing::TaskMemCopy(self->text->c_str());
                      return S_OK;
                  });
    }
    std::optional<std::wstring> text;
};

// The request half of a resource event: two fixed strings that the getters copy out. ResourceArgs
// keeps only a C++ reference to it, so the request has to be built first and outlive the
// arguments.
class ResourceRequest : public FakeComObject<ResourceRequest> {
public:
    ResourceRequest(std::wstring address, std::wstring verb) : uri(std::move(address)), method(std::move(verb))
    {
        Offer(IID_ICoreWebView2WebResourceRequest);
        Implement(&ICoreWebView2WebResourceRequest::get_Uri, [](ResourceRequest* self, LPWSTR* value) {
            *value = webview2::testing::TaskMemCopy(self->uri.c_str());
            return S_OK;
        });
        Implement(&ICoreWebView2WebResourceRequest::get_Method, [](ResourceRequest* self, LPWSTR* value) {
            *value = webview2::testing::TaskMemCopy(self->method.c_str());
            return S_OK;
        });
    }
    std::wstring uri;
    std::wstring method;
};

// Pairs a request with the response the handler chooses. The response stays null when the handler
// never calls put_Response, and RaiseResourceRequest then reports a null status.
class ResourceArgs : public FakeComObject<ResourceArgs> {
public:
    explicit ResourceArgs(ResourceRequest& asked) : request(asked)
    {
        Implement(&ICoreWebView2WebResourceRequestedEventArgs::get_Request,
                  [](ResourceArgs* self, ICoreWebView2WebResourceRequest** value) {
                      *value = self->request.As<ICoreWebView2WebResourceRequest>();
                      // The caller of a COM getter releases what it receives, so the count is
                      // raised here to pay for that release.
                      ++self->request.references;
                      return S_OK;
                  });
        Implement(&ICoreWebView2WebResourceRequestedEventArgs::put_Response,
                  [](ResourceArgs* self, ICoreWebView2WebResourceResponse* value) {
                      // The cast holds only for a response made by StandInEnvironment, since
                      // RaiseResourceRequest later reads the StandInResponse fields directly.
                      self->response = reinterpret_cast<StandInResponse*>(value);
                      return S_OK;
                  });
    }
    ResourceRequest& request;
    StandInResponse* response = nullptr;
};

// Carries the failure kind to the handler. The handler has nothing to write back, so
// RaiseProcessFailed sends no report of its own.
class ProcessFailedArgs : public FakeComObject<ProcessFailedArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND failed) : kind(failed)
    {
        Implement(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind,
                  [](ProcessFailedArgs* self, COREWEBVIEW2_PROCESS_FAILED_KIND* value) {
                      *value = self->kind;
                      return S_OK;
                  });
    }
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// Gives the handler the address and records its verdict. A handler that never calls put_Cancel
// leaves the flag FALSE, which is reported as not cancelled.
class NavigationArgs : public FakeComObject<NavigationArgs> {
public:
    explicit NavigationArgs(std::wstring address) : uri(std::move(address))
    {
        Implement(&ICoreWebView2NavigationStartingEventArgs::get_Uri, [](NavigationArgs* self, LPWSTR* value) {
            *value = webview2::testing::TaskMemCopy(self->uri.c_str());
            return S_OK;
        });
        Implement(&ICoreWebView2NavigationStartingEventArgs::put_Cancel, [](NavigationArgs* self, BOOL value) {
            self->cancel = value;
            return S_OK;
        });
    }
    std::wstring uri;
    BOOL cancel = FALSE;
};

// Every request names the same fixed address, so only the handler's answer varies; it stays FALSE
// unless put_Handled is called.
class NewWindowArgs : public FakeComObject<NewWindowArgs> {
public:
    NewWindowArgs()
    {
        Implement(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri, [](NewWindowArgs*, LPWSTR* value) {
            *value = webview2::testing::TaskMemCopy(L"https://example.invalid/");
            return S_OK;
        });
        Implement(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled, [](NewWindowArgs* self, BOOL value) {
            self->handled = value;
            return S_OK;
        });
    }
    BOOL handled = FALSE;
};

// The state starts at DEFAULT, so that is the value reported when the handler decides nothing.
class PermissionArgs : public FakeComObject<PermissionArgs> {
public:
    explicit PermissionArgs(COREWEBVIEW2_PERMISSION_KIND asked) : kind(asked)
    {
        Implement(&ICoreWebView2PermissionRequestedEventArgs::get_PermissionKind,
                  [](PermissionArgs* self, COREWEBVIEW2_PERMISSION_KIND* value) {
                      *value = self->kind;
                      return S_OK;
                  });
        Implement(&ICoreWebView2PermissionRequestedEventArgs::put_State,
                  [](PermissionArgs* self, COREWEBVIEW2_PERMISSION_STATE value) {
                      self->state = value;
                      return S_OK;
                  });
    }
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class DownloadArgs : public FakeComObject<DownloadArgs> {
public:
    DownloadArgs()
    {
        Implement(&ICoreWebView2DownloadStartingEventArgs::put_Cancel, [](DownloadArgs* self, BOOL value) {
            self->cancel = value;
            return S_OK;
        });
    }
    BOOL cancel = FALSE;
};

// The arguments live on this stack frame and are read straight after Invoke, so the handler has to
// answer before it returns; an answer given later would find the object gone. The same holds for
// the other Raise functions.
void RaiseNewWindow(StandInView& view)
{
    if (!view.newWindow) return;
    NewWindowArgs args;
    view.newWindow->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2NewWindowRequestedEventArgs>());
    Report("new-window").Number("view", view.id).Flag("handled", args.handled != FALSE).Send();
}

// The kind is the number of the SDK's enumeration; it goes to the handler as that type and into
// the report unchanged.
void RaisePermission(StandInView& view, int kind)
{
    if (!view.permission) return;
    PermissionArgs args(static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind));
    view.permission->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2PermissionRequestedEventArgs>());
    Report("permission").Number("view", view.id).Number("kind", kind).Number("state", args.state).Send();
}

void RaiseDownload(StandInView& view)
{
    if (!view.download) return;
    DownloadArgs args;
    view.download->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2DownloadStartingEventArgs>());
    Report("download").Number("view", view.id).Flag("cancel", args.cancel != FALSE).Send();
}

// An empty optional stands for a message that is not a string. No report is sent here: the test
// sees the program's reaction through the calls the program makes.
void RaiseMessage(StandInView& view, std::optional<std::wstring> text)
{
    if (!view.webMessage) return;
    MessageArgs args(std::move(text));
    view.webMessage->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2WebMessageReceivedEventArgs>());
}

// Plays one request through the program's handler and reports the outcome in a single "response".
// The report opens with the URI and method as received, which are widened only for the handler.
// Its status is null when no handler is registered or the handler sets no response.
void RaiseResourceRequest(StandInView& view, const std::string& method, const std::string& uri)
{
    Report report("response");
    report.Number("view", view.id).Text("uri", uri).Text("method", method);
    if (!view.webResource) {
        report.Null("status").Send();
        return;
    }
    ResourceRequest request(Wide(uri), Wide(method));
    ResourceArgs args(request);
    view.webResource->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2WebResourceRequestedEventArgs>());
    if (args.response == nullptr) {
        report.Null("status").Send();
        return;
    }
    StandInResponse& response = *args.response;
    report.Number("status", response.status)
        .Text("reason", response.reason.c_str())
        .Text("headers", response.headers.c_str());
    // Stays empty both when the response has no stream and when reading it fails, and either is
    // reported as null. A stream with no bytes is reported as an empty string instead.
    std::optional<std::vector<unsigned char>> body;
    if (response.content) body = ReadAll(*response.content.Get());
    if (body) {
        report.Text("body", Base64(*body));
    } else {
        report.Null("body");
    }
    report.Send();
    // The runtime lets go of the file once it has read it.
    response.content.Reset();
}

void RaiseProcessFailed(StandInView& view, int kind)
{
    if (!view.processFailed) return;
    ProcessFailedArgs args(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
    view.processFailed->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2ProcessFailedEventArgs>());
}

// What a user does to the window, sent as the system sends it.
void ActOnWindow(HWND window, const std::string& action)
{
    // These three are queued and handled when the window's thread next takes messages, unlike the
    // sends and SetWindowPos calls below, which have taken effect by the time they return.
    if (action == "minimize") ::PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (action == "restore") ::PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (action == "close") ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The system asks each top-level window before the session ends and then tells it that it ends.
    if (action == "end-session" && ::SendMessageW(window, WM_QUERYENDSESSION, 0, 0) != FALSE) {
        ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    }
    // The size given is the outer one, frame included, so the client area is measured afterwards
    // and reported for the test to compare with the bounds the program sets.
    if (action == "resize") {
        ::SetWindowPos(window, nullptr, 0, 0, 1000, 760, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{};
        ::GetClientRect(window, &client);
        // A client rectangle starts at 0, 0, so right and bottom are its width and height.
        Report("client").Number("right", client.right).Number("bottom", client.bottom).Send();
    }
    // Moves relative to the current place, so a window at 100, 50 goes to 116, 66 and a repeated
    // command moves it again.
    if (action == "move") {
        RECT place{};
        ::GetWindowRect(window, &place);
        ::SetWindowPos(window, nullptr, place.left + 16, place.top + 16, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

// Serves both the "navigation" command and the view's own Navigate. Without a handler nothing is
// asked and nothing is reported.
void RaiseNavigationStarting(StandInView& view, const std::wstring& uri)
{
    if (!view.navigationStarting) return;
    NavigationArgs args(uri);
    view.navigationStarting->Invoke(view.As<ICoreWebView2>(), args.As<ICoreWebView2NavigationStartingEventArgs>());
    Report("navigation-starting")
        .Number("view", view.id)
        .Text("uri", uri.c_str())
        .Flag("cancel", args.cancel != FALSE)
        .Send();
}

// Splits the line at white space: "resource GET 6162" gives the method GET and the URI "ab". A
// missing operand leaves an empty string or a kind of 0. An unknown verb runs nothing but is still
// answered with "done".
void RunTestCommand(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    StandInController* controller = CurrentController();
    // The controller is made in a posted step, so a command can arrive before there is one. It is
    // then reported as unanswered and dropped, not kept for later.
    if (controller == nullptr) {
        Report("unanswered").Text("command", verb).Send();
        return;
    }
    StandInView& view = controller->view;
    if (verb == "message") {
        std::string hex;
        words >> hex;
        // Hex keeps spaces inside the message from being taken for word breaks by the stream.
        RaiseMessage(view, Wide(FromHex(hex)));
    } else if (verb == "message-object") {
        RaiseMessage(view, std::nullopt);
    } else if (verb == "resource") {
        std::string method;
        std::string hex;
        words >> method >> hex;
        RaiseResourceRequest(view, method, FromHex(hex));
    } else if (verb == "process-failed") {
        int kind = 0;
        words >> kind;
        RaiseProcessFailed(view, kind);
    } else if (verb == "navigation") {
        std::string hex;
        words >> hex;
        RaiseNavigationStarting(view, Wide(FromHex(hex)));
    } else if (verb == "new-window") {
        RaiseNewWindow(view);
    } else if (verb == "permission") {
        int kind = 0;
        words >> kind;
        RaisePermission(view, kind);
    } else if (verb == "download") {
        RaiseDownload(view);
    } else if (verb == "window") {
        std::string action;
        words >> action;
        // Acts on the window the program passed when it asked for the controller.
        ActOnWindow(controller->parent, action);
    }
    // Every command is answered once it has run, so that the test knows its effects are out.
    Report("done").Text("command", verb).Send();
}

}  // namespace quillory::standin

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "base/TextConversion.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/chromium/HostMessageFile.h"
#include "platform/chromium/HostMessageParts.h"
#include "platform/chromium/JsonText.h"

namespace quillory::chromium {

namespace {

// Up to this size a message goes inside the call itself. Above it, the page reads the text from a
// file, or where there can be none, fetches it in parts, which the browser parses about twice as
// fast as a call argument.
constexpr std::size_t kInlineMessageBytes = 1024 * 1024;

constexpr std::string_view kDeliver = "function(m){return globalThis.chrome.webview.__deliver(m)}";
constexpr std::string_view kDeliverParts = "function(u){return globalThis.chrome.webview.__deliverParts(u)}";
// A file arrives in three steps: the page takes its place among the messages and gives an input for
// it, the browser puts the file in that input, and the page reads it.
constexpr std::string_view kExpectFile = "function(){return globalThis.chrome.webview.__expectFile()}";
constexpr std::string_view kTakeFile = "function(i){return globalThis.chrome.webview.__takeFile(i)}";
constexpr std::string_view kSetTitle = "function(t){return globalThis.chrome.webview.__setTitle(t)}";
// A one-time copy listener puts the text on the clipboard exactly as given (a selection would turn
// CR LF into LF); the key event then runs the browser's own copy command, which needs no
// permission and no focus.
constexpr std::string_view kPrepareCopy =
    "function(t){document.addEventListener('copy',e=>{e.clipboardData.setData('text/plain',t);"
    "e.preventDefault();e.stopImmediatePropagation();},{capture:true,once:true});}";
constexpr std::string_view kCopyKeyDown =
    R"({"type":"rawKeyDown","key":"c","code":"KeyC","windowsVirtualKeyCode":67,"modifiers":2,"commands":["copy"]})";
constexpr std::string_view kCopyKeyUp =
    R"({"type":"keyUp","key":"c","code":"KeyC","windowsVirtualKeyCode":67,"modifiers":2})";
// What a call into the page adds to its argument: the method, ids and the function, with room to spare.
constexpr std::size_t kCallBytesBesideArgument = 64 * 1024;

}  // namespace

// A message is dropped when there is no page to take it; a raw NUL could only end the command
// early.
bool ChromiumWebView::CanDeliver(std::string_view json) const
{
    return state_ == State::Ready && contextId_ != 0 && !json.empty() &&
           std::memchr(json.data(), '\0', json.size()) == nullptr;
}

// The message's JSON goes into the call as the argument's value exactly as the core wrote it.
void ChromiumWebView::PostWebMessageAsJson(std::string_view json)
{
    if (!CanDeliver(json)) return;
    if (copiesInFlight_ > 0) {
        messagesAfterCopy_.emplace_back(json);
        return;
    }
    if (json.size() <= kInlineMessageBytes) return CallInPage(kDeliver, json);
    if (SendAsFile(json)) return;
    auto copy = std::make_shared<HtmlBuffer>();
    if (copy->Append(json.data(), json.size())) SendInParts(std::move(copy));
}

// A large message is kept as it came rather than copied: its parts are slices of it.
void ChromiumWebView::PostOwnedWebMessageAsJson(HtmlBuffer json)
{
    if (json.size() <= kInlineMessageBytes || copiesInFlight_ > 0) return PostWebMessageAsJson(json.view());
    if (!CanDeliver(json.view()) || SendAsFile(json.view())) return;
    SendInParts(std::make_shared<const HtmlBuffer>(std::move(json)));
}

// The file stays until the page has read it or the page is gone: every step holds it, and the
// channel answers every step, failed ones included. A step that fails leaves the page's input
// empty, and the page then drops the message and goes on with the next.
bool ChromiumWebView::SendAsFile(std::string_view json)
{
    std::shared_ptr<const HostMessageFile> file = HostMessageFile::Write(json);
    if (file == nullptr) return false;
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    const auto current = [weak]() -> std::shared_ptr<ChromiumWebView> {
        auto view = weak.lock();
        return view != nullptr && view->state_ == State::Ready ? view : nullptr;
    };
    const std::string params = R"({"executionContextId":)" + std::to_string(contextId_) + R"(,"functionDeclaration":)" +
                               JsonString(kExpectFile) + "}";
    SendToPage("Runtime.callFunctionOn", params, [current, file](const DevToolsReply& expected) {
        const auto view = current();
        if (view == nullptr || !expected.ok) return;
        const nlohmann::json input = expected.result->value("result", nlohmann::json::object());
        const std::string objectId = input.value("objectId", "");
        if (objectId.empty()) return;
        const std::string inputJson = JsonString(objectId);
        const std::string files = R"({"files":[)" + JsonString(file->Path()) + R"(],"objectId":)" + inputJson + "}";
        view->SendToPage("DOM.setFileInputFiles", files, [current, file, inputJson](const DevToolsReply&) {
            const auto given = current();
            if (given == nullptr) return;
            const std::string take = R"({"objectId":)" + inputJson + R"(,"functionDeclaration":)" +
                                     JsonString(kTakeFile) + R"(,"arguments":[{"objectId":)" + inputJson +
                                     R"(}],"awaitPromise":true,"returnByValue":true})";
            given->SendToPage("Runtime.callFunctionOn", take, [current, file, inputJson](const DevToolsReply&) {
                if (const auto read = current())
                    read->SendToPage("Runtime.releaseObject", R"({"objectId":)" + inputJson + "}");
            });
        });
    });
    return true;
}

void ChromiumWebView::SendInParts(const std::shared_ptr<const HtmlBuffer>& json)
{
    std::string urls = "[";
    for (std::size_t offset = 0; offset < json->size(); offset += kHostMessagePartBytes) {
        const std::string path = std::string(kHostMessagePartPrefix) + std::to_string(nextHostMessagePart_++);
        const std::size_t size = std::min(kHostMessagePartBytes, json->size() - offset);
        hostMessageParts_.emplace(path, HostMessagePart{json, offset, size});
        if (urls.size() > 1) urls += ',';
        urls += JsonString(path);
    }
    urls += ']';
    CallInPage(kDeliverParts, urls);
}

// Calls run in the order they were sent. One for a context that has gone in the meantime fails
// in the browser and is dropped there.
void ChromiumWebView::CallInPage(std::string_view functionDeclaration, std::string_view argumentJson,
                                 DevToolsPipe::ReplyHandler onReply)
{
    std::string params = R"({"executionContextId":)" + std::to_string(contextId_) + R"(,"functionDeclaration":)" +
                         JsonString(functionDeclaration) + R"(,"returnByValue":true,"arguments":[{"value":)";
    params.reserve(params.size() + argumentJson.size() + 4);
    params += argumentJson;
    params += "}]}";
    SendToPage("Runtime.callFunctionOn", params, std::move(onReply));
}

void ChromiumWebView::SetDocumentTitle(std::u16string_view title)
{
    title_ = title;
    hasTitle_ = true;
    if (state_ == State::Ready && contextId_ != 0) CallInPage(kSetTitle, JsonString(WideToUtf8(title)));
}

// A key event reaches the page on another road than a call into it, and may overtake it: the key
// is sent only once the listener is in place, and the key's answer comes once the page has handled
// it. Messages posted meanwhile wait, so that none arrives before the copy is done. A text whose
// call would not fit through the channel cannot be copied, and says so rather than never arriving.
bool ChromiumWebView::CopyTextToClipboard(std::u16string_view text)
{
    if (state_ != State::Ready || contextId_ == 0) return false;
    const std::string textJson = JsonString(WideToUtf8(text));
    if (textJson.size() > DevToolsPipe::kMaxCommandBytes - kCallBytesBesideArgument) return false;
    ++copiesInFlight_;
    const std::weak_ptr<ChromiumWebView> weak = weak_from_this();
    const std::uint64_t generation = copyGeneration_;
    const auto current = [weak, generation]() -> std::shared_ptr<ChromiumWebView> {
        auto view = weak.lock();
        if (view == nullptr || view->state_ != State::Ready || view->copyGeneration_ != generation) return nullptr;
        return view;
    };
    CallInPage(kPrepareCopy, textJson, [current](const DevToolsReply& prepared) {
        const auto view = current();
        if (view == nullptr) return;
        if (!prepared.ok) return view->FinishCopy();
        view->SendToPage("Input.dispatchKeyEvent", kCopyKeyDown, [current](const DevToolsReply&) {
            const auto copied = current();
            if (copied == nullptr) return;
            copied->SendToPage("Input.dispatchKeyEvent", kCopyKeyUp);
            copied->FinishCopy();
        });
    });
    return true;
}

void ChromiumWebView::FinishCopy()
{
    if (--copiesInFlight_ > 0) return;
    std::vector<std::string> waiting = std::move(messagesAfterCopy_);
    messagesAfterCopy_.clear();
    for (const std::string& json : waiting) PostWebMessageAsJson(json);
}

}  // namespace quillory::chromium

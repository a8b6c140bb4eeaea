#include <nlohmann/json.hpp>

#include "base/TextConversion.h"
#include "platform/chromium/AssetFolder.h"
#include "platform/chromium/Base64.h"
#include "platform/chromium/ChromiumEventArgs.h"
#include "platform/chromium/ChromiumWebView.h"
#include "platform/chromium/HostMessageParts.h"
#include "platform/chromium/JsonText.h"
#include "platform/chromium/UrlParts.h"

namespace quillory::chromium {

namespace {

// A response body travels base64-encoded inside one command; this keeps it far below the limit.
// Responses are sent one at a time as the channel drains, so this is also about what one holds.
constexpr std::uint64_t kMaxResponseBodyBytes = 64ull * 1024 * 1024;
constexpr std::string_view kRefusalHeaders =
    R"([{"name":"X-Content-Type-Options","value":"nosniff"},{"name":"Cache-Control","value":"no-store"}])";

std::string HeadersJson(std::string_view contentType)
{
    return R"([{"name":"Content-Type","value":)" + JsonString(contentType) +
           R"(},{"name":"X-Content-Type-Options","value":"nosniff"},{"name":"Cache-Control","value":"no-store"}])";
}

// "Name: value" lines separated by CR LF, as the core writes them.
std::string HeaderLinesJson(std::string_view lines)
{
    std::string json = "[";
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string_view::npos) end = lines.size();
        const std::string_view line = lines.substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (json.size() > 1) json += ',';
        json += R"({"name":)" + JsonString(line.substr(0, colon)) + R"(,"value":)" + JsonString(value) + "}";
    }
    return json + "]";
}

bool ReadBody(ReadableFile& file, std::string& body)
{
    SystemError error = 0;
    char buffer[64 * 1024];
    for (;;) {
        std::size_t got = 0;
        if (!file.Read(buffer, sizeof buffer, got, error)) return false;
        if (got == 0) return true;
        if (body.size() + got > kMaxResponseBodyBytes) return false;
        body.append(buffer, got);
    }
}

}  // namespace

// A main-frame document is a navigation, which the handlers may cancel before anything is served.
// The interception patterns also match other hosts whose paths hold the names they look for, so
// every request is judged again: on its parsed host for the page's own parts and the mapped
// folders, on the whole URL for the filters.
void ChromiumWebView::OnRequestPaused(const nlohmann::json& params)
{
    const std::string requestId = params.value("requestId", "");
    const nlohmann::json request = params.value("request", nlohmann::json::object());
    const std::string url = request.value("url", "");
    const std::string method = request.value("method", "GET");
    const bool navigation = params.value("resourceType", "") == "Document" && params.value("frameId", "") == targetId_;
    if (requestId.empty()) return;

    if (navigation) {
        ChromiumNavigationArgs args(Utf8ToWide(url));
        Raise(onNavigationStarting_, args, *this);
        if (state_ == State::Closed) return;
        if (args.Cancelled()) return FailRequest(requestId, "Aborted");
    }

    const UrlParts parts = SplitUrl(url);
    if (parts.scheme != "https") return FailRequest(requestId, "BlockedByClient");
    if (!reader_.host.empty() && parts.host == reader_.host && IsHostMessagePartPath(parts.path)) {
        return ServeHostMessagePart(requestId, parts.path);
    }
    if (const std::u16string* folder = hosts_.FolderFor(parts.host)) {
        return ServeFromFolder(requestId, *folder, method, parts.path);
    }
    std::u16string wideUrl = Utf8ToWide(url);
    if (!hosts_.IsFiltered(wideUrl)) return FailRequest(requestId, "BlockedByClient");
    handlerRequests_.push_back({requestId, std::move(wideUrl), method});
    ServeWaiting();
}

void ChromiumWebView::ServeFromFolder(const std::string& requestId, std::u16string_view folder,
                                      const std::string& method, const std::string& path)
{
    const AssetResponse asset = ServeAsset(files_, folder, method, path);
    if (!asset.found) return FulfilNotFound(requestId);
    Fulfil(requestId, 200, HeadersJson(asset.contentType), asset.body);
}

void ChromiumWebView::ServeHostMessagePart(const std::string& requestId, const std::string& path)
{
    const auto part = hostMessageParts_.find(path);
    if (part == hostMessageParts_.end()) return FulfilNotFound(requestId);
    partRequests_.emplace_back(requestId, std::move(part->second));
    hostMessageParts_.erase(part);
    ServeWaiting();
}

// One response's command is built only once the commands before it have nearly all been written:
// a message part, or a handler's response, read only then. Each message is released as soon as its
// last part is. The loop goes on between two responses, so commands and events keep their turns.
void ChromiumWebView::ServeWaiting()
{
    DevToolsPipe& channel = browser_->Channel();
    while (channel.QueuedBytes() < kHostMessagePartBytes && state_ != State::Closed) {
        if (!partRequests_.empty()) {
            const auto [requestId, part] = std::move(partRequests_.front());
            partRequests_.pop_front();
            Fulfil(requestId, 200, HeadersJson("application/json"),
                   part.message->view().substr(part.offset, part.size));
        } else if (!handlerRequests_.empty()) {
            const HandlerRequest request = std::move(handlerRequests_.front());
            handlerRequests_.pop_front();
            ServeFromHandlers(request.requestId, request.url, request.method);
        } else {
            return;
        }
    }
    if (channel.IsClosed() || state_ == State::Closed) return;
    if (partRequests_.empty() && handlerRequests_.empty()) return;
    channel.WhenQueuedBelow(kHostMessagePartBytes, [weak = weak_from_this()] {
        if (const auto view = weak.lock(); view != nullptr && view->state_ != State::Closed) view->ServeWaiting();
    });
}

// A request no handler answered, or one whose response cannot be sent, fails like an unknown host.
void ChromiumWebView::ServeFromHandlers(const std::string& requestId, const std::u16string& url,
                                        const std::string& method)
{
    ChromiumResourceArgs args(url, Utf8ToWide(method));
    Raise(onResourceRequested_, args, *this);
    if (state_ == State::Closed) return;
    const std::shared_ptr<ChromiumResourceResponse> response = args.Response();
    if (response == nullptr) return FailRequest(requestId, "BlockedByClient");

    std::string body;
    if (response->body != nullptr && !ReadBody(*response->body, body)) return FailRequest(requestId, "Failed");
    Fulfil(requestId, response->status, HeaderLinesJson(response->headers), body);
}

// The body is encoded straight into the command, which holds the only copy of it.
void ChromiumWebView::Fulfil(const std::string& requestId, int status, std::string_view headersJson,
                             std::string_view body)
{
    std::string head = R"({"requestId":)" + JsonString(requestId) + R"(,"responseCode":)" + std::to_string(status) +
                       R"(,"responseHeaders":)";
    head += headersJson;
    head += R"(,"body":")";
    browser_->Channel().SendWritten(
        "Fetch.fulfillRequest", head.size() + Base64Length(body.size()) + 2,
        [&head, body](std::string& text) {
            text += head;
            AppendBase64(text, body);
            text += "\"}";
        },
        sessionId_);
}

void ChromiumWebView::FulfilNotFound(const std::string& requestId) { Fulfil(requestId, 404, kRefusalHeaders, ""); }

void ChromiumWebView::FailRequest(const std::string& requestId, std::string_view reason)
{
    SendToPage("Fetch.failRequest",
               R"({"requestId":)" + JsonString(requestId) + R"(,"errorReason":)" + JsonString(reason) + "}");
}

}  // namespace quillory::chromium

#include <charconv>
#include <cstring>

#include "base/TextConversion.h"
#include "base/Utf8Validation.h"
#include "protocol/HostNames.h"
#include "protocol/JsonString.h"
#include "state/LoadedDocument.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

// Every message is one JSON object written member by member in a fixed order, without white
// space, so that the page can rely on the exact text and tests can compare it whole.

bool PageCanReceive(const QuilloryApp& app) { return app.webView != nullptr && app.pageReady; }

// The text is checked strictly so that the page never receives a broken message.
bool CanPost(const QuilloryApp& app, std::string_view message)
{
    return PageCanReceive(app) && !message.empty() && IsValidUtf8(message);
}

void AppendUnsigned(std::string& out, std::uint64_t value)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

void AppendText(std::string& out, std::string_view utf8)
{
    out += '"';
    AppendJsonString(out, utf8);
    out += '"';
}

void AppendText(std::string& out, std::u16string_view wide) { AppendText(out, WideToUtf8(wide)); }

// Setting names are plain ASCII and need no escape.
void AppendName(std::string& out, std::string_view name)
{
    out += '"';
    out += name;
    out += '"';
}

// The members that open both "document" and "error": which tab, in which theme, under which name.
void AppendTabHeader(std::string& out, std::string_view type, const DocumentTab& tab, Theme theme)
{
    out += "{\"type\":\"";
    out += type;
    out += "\",\"tabId\":";
    AppendUnsigned(out, tab.id);
    out += ",\"theme\":";
    AppendName(out, ThemeName(theme));
    out += ",\"fileName\":";
    AppendText(out, tab.name);
    out += ",\"path\":";
    AppendText(out, tab.path);
}

}  // namespace

// Nothing is queued while the page cannot receive: it is sent the whole state again when it next
// says "ready".
void QuilloryApp::PostToPage(std::string_view message)
{
    if (CanPost(*this, message)) webView->PostWebMessageAsJson(message);
}

void QuilloryApp::PostToPage(HtmlBuffer message)
{
    if (CanPost(*this, message.view())) webView->PostOwnedWebMessageAsJson(std::move(message));
}

void QuilloryApp::SendTabs()
{
    std::string message = "{\"type\":\"tabs\",\"active\":";
    AppendUnsigned(message, activeTabId);
    message += ",\"tabs\":[";
    for (const DocumentTab& tab : tabs) {
        message += &tab == &tabs.front() ? "{\"id\":" : ",{\"id\":";
        AppendUnsigned(message, tab.id);
        message += ",\"name\":";
        AppendText(message, tab.name);
        message += ",\"path\":";
        AppendText(message, tab.path);
        message += '}';
    }
    message += "]}";
    PostToPage(std::move(message));
}

void QuilloryApp::SendEmpty()
{
    std::string message = "{\"type\":\"empty\",\"theme\":";
    AppendName(message, ThemeName(theme));
    message += '}';
    PostToPage(std::move(message));
}

// A document can be 32 MiB of HTML. The message is built inside the HTML's own buffer: the buffer
// grows (by remapping, not copying) to the message's length, the HTML moves to its end, and the
// escaped text is written from the front, never overtaking the HTML still to be read. So the
// message costs no second buffer and no first touch of fresh memory.
void QuilloryApp::SendDocument(const DocumentTab& tab, LoadedDocument& document)
{
    if (!PageCanReceive(*this)) return;
    std::string head;
    AppendTabHeader(head, "document", tab, theme);
    head += ",\"documentBaseUrl\":\"https://";
    head += DocumentHostName(tab.folderId);
    head += "/\",\"sourceBytes\":";
    AppendUnsigned(head, document.sourceBytes);
    head += ",\"hasMermaid\":";
    AppendBool(head, document.hasMermaid);
    head += ",\"html\":\"";
    constexpr std::string_view kTail = "\"}";

    HtmlBuffer message = std::move(document.html);
    const std::size_t htmlSize = message.size();
    const std::size_t escapedSize = JsonStringLength(message.view());
    const std::size_t htmlStart = head.size() + escapedSize - htmlSize;
    if (!message.Resize(head.size() + escapedSize + kTail.size())) return;
    char* text = message.data();
    std::memmove(text + htmlStart, text, htmlSize);
    char* end = WriteJsonString({text + htmlStart, htmlSize}, text + head.size());
    // Pieces of a buffer with its own length, not C strings: nothing here is terminated.
    std::memcpy(text, head.data(), head.size());  // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(end, kTail.data(), kTail.size());
    PostToPage(std::move(message));
}

void QuilloryApp::SendError(const DocumentTab& tab, std::u16string_view text)
{
    std::string message;
    AppendTabHeader(message, "error", tab, theme);
    message += ",\"message\":";
    AppendText(message, text);
    message += '}';
    PostToPage(std::move(message));
}

void QuilloryApp::SendStatus(std::u16string_view text, std::string_view tone)
{
    std::string message = "{\"type\":\"status\",\"tone\":";
    AppendText(message, tone);
    message += ",\"message\":";
    AppendText(message, text);
    message += '}';
    PostToPage(std::move(message));
}

void QuilloryApp::SendCopied(std::uint32_t requestId, bool ok)
{
    std::string message = "{\"type\":\"copied\",\"requestId\":";
    AppendUnsigned(message, requestId);
    message += ",\"ok\":";
    AppendBool(message, ok);
    message += '}';
    PostToPage(std::move(message));
}

void QuilloryApp::SendZoom()
{
    std::string message = "{\"type\":\"zoom\",\"percent\":";
    message += std::to_string(ZoomPercent(zoomFactor));
    message += '}';
    PostToPage(std::move(message));
}

// The system language is taken from the environment as bytes; one that is not UTF-8 is sent as
// an empty text rather than making the whole message unsendable.
void QuilloryApp::SendHost()
{
    std::string message = "{\"type\":\"host\",\"copySource\":true,\"tabs\":true,\"zoom\":";
    message += std::to_string(ZoomPercent(zoomFactor));
    message += ",\"width\":";
    AppendName(message, TextWidthName(textWidth));
    message += ",\"language\":";
    AppendName(message, LanguageSettingName(language));
    message += ",\"systemLanguage\":";
    AppendText(message, IsValidUtf8(systemLanguage) ? std::string_view(systemLanguage) : std::string_view());
    message += '}';
    PostToPage(std::move(message));
}

// The page resolves the "system" theme itself; this only tells it to look at the system again.
void QuilloryApp::SendTheme() { PostToPage("{\"type\":\"theme\",\"value\":\"system\"}"); }

}  // namespace quillory

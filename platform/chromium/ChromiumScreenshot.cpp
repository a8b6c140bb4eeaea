/*
 * Polls a page over a separate DevTools session until it reports itself settled, then has the
 * browser capture a PNG, decodes it and writes the output file. Watch attaches the session, the
 * repeating timer drives Poll, a positive answer leads to Capture, and success, a failed write or
 * the deadline ends in Finish. While busy_ is set, Poll skips its turn. Replies and the posted
 * report hold a weak reference to alive_, so those arriving after destruction do nothing.
 */
#include "platform/chromium/ChromiumScreenshot.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/chromium/JsonText.h"
#include "platform/posix/AtomicFile.h"

namespace quillory::chromium {

namespace {

constexpr std::chrono::milliseconds kPollInterval{250};

// The reader page itself, not the blank page before it, and its current view complete.
std::string SettledExpression(std::string_view readerOrigin)
{
    // The origin is quoted twice: first as a string literal inside the script, then with the whole
    // expression as a JSON value. returnByValue makes the answer a plain boolean, which Poll
    // reads.
    return R"({"returnByValue":true,"expression":)" +
           JsonString("document.documentElement.dataset.settled === 'true' && location.origin === " +
                      JsonString(readerOrigin)) +
           "}";
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The browser's standard alphabet; decoding stops at padding.
std::string Base64Decode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned int buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        // Padding has no value in the table, and neither has any other foreign character, so
        // either ends the decoding.
        if (value < 0) break;
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        // Each character adds 6 bits, and a byte leaves once 8 are held. For "TWFu", T (19) and W
        // (22) give 12 bits: the top 8 are 0x4D, "M", and 4 stay for the next character. Bits
        // already used are masked off.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace

ChromiumScreenshot::ChromiumScreenshot(posix::EventLoop& loop, std::string file, Finished finished)
    : loop_(loop), file_(std::move(file)), finished_(std::move(finished))
{
    pollTimer_ = loop_.AddTimer(kPollInterval, true, [this] { Poll(); });
    // The message spells out the 20 seconds of kDeadline, so the two must change together.
    deadline_ = loop_.AddTimer(kDeadline, false, [this] {
        Finish(false, "Quillory could not take the screenshot: the page did not finish drawing within 20 seconds.");
    });
}

ChromiumScreenshot::~ChromiumScreenshot()
{
    // Both timer callbacks hold a bare this, so they must not outlive the object.
    loop_.CancelTimer(pollTimer_);
    loop_.CancelTimer(deadline_);
}

void ChromiumScreenshot::Watch(const std::shared_ptr<ChromiumWebView>& view)
{
    if (done_) return;
    view_ = view;
    // Without a session Poll does nothing, so the new view is not questioned until its attach is
    // answered.
    sessionId_.clear();
    busy_ = true;
    const std::weak_ptr<char> alive = alive_;
    const std::weak_ptr<ChromiumWebView> watched = view;
    view->Browser().Channel().Send("Target.attachToTarget",
                                   R"({"flatten":true,"targetId":)" + JsonString(view->TargetId()) + "}", {},
                                   [this, alive, watched](const DevToolsReply& reply) {
                                       // A reply for a view since replaced is dropped, so its
                                       // session cannot be taken for the latest view's.
                                       if (alive.expired() || watched.lock() != view_.lock()) return;
                                       busy_ = false;
                                       if (reply.ok) sessionId_ = reply.result->value("sessionId", "");
                                   });
}

void ChromiumScreenshot::Poll()
{
    const auto view = view_.lock();
    if (done_ || busy_ || sessionId_.empty() || view == nullptr) return;
    const std::string readerOrigin = view->ReaderOrigin();
    if (readerOrigin.empty()) return;
    busy_ = true;
    const std::weak_ptr<char> alive = alive_;
    view->Browser().Channel().Send(
        "Runtime.evaluate", SettledExpression(readerOrigin), sessionId_, [this, alive](const DevToolsReply& reply) {
            if (alive.expired()) return;
            busy_ = false;
            if (!reply.ok) return;
            const nlohmann::json result = reply.result->value("result", nlohmann::json::object());
            if (result.value("value", false)) Capture();
        });
}

void ChromiumScreenshot::Capture()
{
    const auto view = view_.lock();
    if (done_ || view == nullptr) return;
    busy_ = true;
    const std::weak_ptr<char> alive = alive_;
    view->Browser().Channel().Send("Page.captureScreenshot", R"({"format":"png"})", sessionId_,
                                   [this, alive](const DevToolsReply& reply) {
                                       if (alive.expired()) return;
                                       busy_ = false;
                                       if (!reply.ok) return;  // asked again at the next poll
                                       const std::string png = Base64Decode(reply.result->value("data", ""));
                                       // An empty decoded image counts as a failed write and ends
                                       // the attempt, unlike a refused capture.
                                       if (png.empty() || !posix::ReplaceFileContents(file_, png)) {
                                           Finish(false, "Quillory could not write the screenshot file.");
                                           return;
                                       }
                                       Finish(true, nullptr);
                                   });
}

// Reported from the loop, never from inside a reply, so that the window may close the browser.
void ChromiumScreenshot::Finish(bool written, const char* failure)
{
    // The first outcome wins, so finished_ is posted at most once.
    if (done_) return;
    done_ = true;
    loop_.CancelTimer(pollTimer_);
    loop_.CancelTimer(deadline_);
    pollTimer_ = deadline_ = 0;
    if (failure != nullptr) std::fprintf(stderr, "%s\n", failure);
    const std::weak_ptr<char> alive = alive_;
    loop_.Post([this, alive, written] {
        if (!alive.expired()) finished_(written);
    });
}

}  // namespace quillory::chromium

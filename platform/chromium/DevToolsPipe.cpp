/*
 * Frames JSON commands and messages with NUL bytes over two non-blocking pipes and pairs replies
 * with commands by id. A command becomes one text in queue_, which OnWritable drains as far as the
 * pipe accepts, while its reply handler waits in pending_. OnReadable gathers bytes in
 * readBuffer_, cuts out the finished texts and passes them to Dispatch, which runs a reply handler
 * or an event handler. End of file and failed reads or writes lead to Close, which fails what is
 * still pending. Handlers may call back into the pipe or destroy it, so state is settled before
 * they run.
 */
#include "platform/chromium/DevToolsPipe.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/chromium/JsonText.h"

namespace quillory::chromium {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Bounds the work of one readiness callback so that a flood of input cannot starve the loop: one
// read per turn, so that a burst of page messages takes turns with the hand-off socket, the timers
// and posted tasks. What is left stays in the pipe, which keeps the descriptor readable.
constexpr int kReadsPerCall = 1;
constexpr std::int64_t kClosedErrorCode = -1;
// After a large message the read buffer gives its memory back.
constexpr std::size_t kKeptReadCapacity = 1024 * 1024;

// Judged by the first six bytes alone, so that the size limit can spare a reply before it is
// complete and without parsing it. A message whose id is not its first member counts as an event
// here.
bool IsReply(std::string_view text) { return text.starts_with(R"({"id":)"); }

// OnWritable writes until the pipe is full and relies on EAGAIN to stop; on a blocking descriptor
// that write would stall the whole loop.
void MakeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::string CommandText(std::uint64_t id, std::string_view method, std::size_t paramsBytes,
                        const DevToolsPipe::ParamsWriter& writeParams, std::string_view sessionId)
{
    // The largest 64-bit id has 20 digits, so the conversion cannot run out of room.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), id);
    (void)error;
    std::string text;
    // The 64 covers the member names, punctuation, id digits and final NUL. Characters that need
    // escaping come on top and may make the string grow.
    text.reserve(paramsBytes + method.size() + sessionId.size() + 64);
    text += "{\"id\":";
    text.append(digits, end);
    text += ",\"method\":";
    AppendQuotedJsonString(text, method);
    if (!sessionId.empty()) {
        text += ",\"sessionId\":";
        AppendQuotedJsonString(text, sessionId);
    }
    if (writeParams) {
        text += ",\"params\":";
        // The writer's text goes in unchecked: it must append one complete JSON value and no NUL
        // byte, which would end the command early.
        writeParams(text);
    }
    text += '}';
    text += '\0';
    return text;
}

}  // namespace

DevToolsPipe::DevToolsPipe(posix::UniqueFd readEnd, posix::UniqueFd writeEnd)
    : readEnd_(std::move(readEnd)), writeEnd_(std::move(writeEnd))
{
    MakeNonBlocking(readEnd_.Get());
    MakeNonBlocking(writeEnd_.Get());
}

std::uint64_t DevToolsPipe::Send(std::string_view method, std::string_view paramsJson, std::string_view sessionId,
                                 ReplyHandler onReply)
{
    if (paramsJson.empty()) return SendWritten(method, 0, {}, sessionId, std::move(onReply));
    // The lambda holds only a view of the caller's text, which is enough because SendWritten runs
    // the writer before it returns.
    return SendWritten(
        method, paramsJson.size(), [paramsJson](std::string& text) { text += paramsJson; }, sessionId,
        std::move(onReply));
}

std::uint64_t DevToolsPipe::SendWritten(std::string_view method, std::size_t paramsBytes,
                                        const ParamsWriter& writeParams, std::string_view sessionId,
                                        ReplyHandler onReply)
{
    // The announced size is checked first, so that a body known to be too large is never built.
    // The finished text is measured again below, since escaping and the other members add to it. A
    // refused command drops onReply without calling it.
    if (closed_ || paramsBytes > kMaxCommandBytes) return 0;
    const std::uint64_t id = nextId_;
    std::string text = CommandText(id, method, paramsBytes, writeParams, sessionId);
    // The NUL that ends the text is not part of the command.
    if (text.size() - 1 > kMaxCommandBytes) return 0;
    // An id is used up only by a command that is really queued. Ids start at 1, which leaves 0
    // free to mean refusal.
    ++nextId_;
    queuedBytes_ += text.size();
    queue_.push_back(std::move(text));
    if (onReply) pending_.emplace(id, std::move(onReply));
    // A size of one means the queue was empty until now. Interest is reported only on this change,
    // so the handler for it has to be set before the first command.
    if (queue_.size() == 1) ReportWriteInterest(true);
    return id;
}

void DevToolsPipe::WhenQueuedBelow(std::size_t bytes, std::function<void()> handler)
{
    if (closed_) return;
    // The handler runs inside this call when little is waiting, and any older waiting handler is
    // dropped first. Nothing is touched afterwards, because the handler may destroy the pipe. With
    // a limit of 0 the condition can never hold.
    if (queuedBytes_ < bytes) {
        onLowWater_ = nullptr;
        handler();
        return;
    }
    lowWaterBytes_ = bytes;
    onLowWater_ = std::move(handler);
}

void DevToolsPipe::On(std::string method, EventHandler handler) { handlers_[std::move(method)] = std::move(handler); }

void DevToolsPipe::SetClosedHandler(std::function<void()> handler) { onClosed_ = std::move(handler); }

void DevToolsPipe::SetWriteInterestHandler(std::function<void(bool)> handler) { onWriteInterest_ = std::move(handler); }

void DevToolsPipe::ReportWriteInterest(bool wanted)
{
    if (onWriteInterest_) onWriteInterest_(wanted);
}

// Each drained command is released at once, so a large message costs its memory only until the
// browser has read it.
void DevToolsPipe::OnWritable()
{
    while (!queue_.empty() && !closed_) {
        const std::string& front = queue_.front();
        const ssize_t written = ::write(writeEnd_.Get(), front.data() + frontOffset_, front.size() - frontOffset_);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            Close();
            return;
        }
        // A write may take only part of a command: if 4 of 10 bytes go, the offset becomes 4,
        // queuedBytes_ falls by 4 and the next write starts at the fifth byte.
        frontOffset_ += static_cast<std::size_t>(written);
        queuedBytes_ -= static_cast<std::size_t>(written);
        if (frontOffset_ == front.size()) {
            queue_.pop_front();
            frontOffset_ = 0;
            if (queue_.empty()) ReportWriteInterest(false);
        }
        // The handler may queue more, or destroy the pipe.
        if (onLowWater_ && queuedBytes_ < lowWaterBytes_) {
            const std::weak_ptr<char> alive = alive_;
            // Moved out and cleared before the call, so that it runs once and a new handler set
            // from inside it is not wiped.
            const auto onLowWater = std::move(onLowWater_);
            onLowWater_ = nullptr;
            onLowWater();
            if (alive.expired()) return;
        }
    }
}

void DevToolsPipe::OnReadable()
{
    if (closed_) return;
    const std::weak_ptr<char> alive = alive_;
    for (int round = 0; round < kReadsPerCall; ++round) {
        std::size_t scanFrom = readBuffer_.size();
        readBuffer_.resize(scanFrom + kReadChunk);
        const ssize_t got = ::read(readEnd_.Get(), readBuffer_.data() + scanFrom, kReadChunk);
        readBuffer_.resize(scanFrom + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got == 0) return Close();
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) Close();
            return;
        }
        // The tail of an oversized event is thrown away up to its NUL; whatever follows that
        // begins a new text and is handled normally.
        if (discardingEvent_) {
            const std::size_t end = readBuffer_.find('\0');
            readBuffer_.erase(0, end == std::string::npos ? readBuffer_.size() : end + 1);
            if (end == std::string::npos) continue;
            discardingEvent_ = false;
            scanFrom = 0;
        }

        // Only the new bytes can hold a terminator; the texts are taken out before any handler runs,
        // because a handler may send, or destroy the pipe.
        std::vector<std::string> texts;
        std::size_t start = 0;
        // If the buffer holds A, NUL, B, NUL, C, then A and B are taken out, four bytes are erased
        // and C stays until its own terminator arrives.
        for (std::size_t end = readBuffer_.find('\0', scanFrom); end != std::string::npos;
             end = readBuffer_.find('\0', start)) {
            const std::string_view text = std::string_view(readBuffer_).substr(start, end - start);
            if (text.size() <= kMaxEventBytes || IsReply(text)) texts.emplace_back(text);
            start = end + 1;
        }
        readBuffer_.erase(0, start);
        // What remains is one unfinished text. Once it outgrows the limit and is not a reply, its
        // start is dropped here and the following reads skip the rest.
        if (readBuffer_.size() > kMaxEventBytes && !IsReply(readBuffer_)) {
            readBuffer_.clear();
            discardingEvent_ = true;
        }
        if (readBuffer_.capacity() > kKeptReadCapacity && readBuffer_.size() < kKeptReadCapacity / 2) {
            readBuffer_.shrink_to_fit();
        }
        for (const std::string& text : texts) {
            Dispatch(text);
            // Texts already taken out are dropped when a handler closes the pipe, so no event
            // arrives after the closed handler.
            if (alive.expired() || closed_) return;
        }
    }
}

void DevToolsPipe::Dispatch(std::string_view text)
{
    try {
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and is ignored by the next check.
        const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        if (!message.is_object()) return;
        const auto id = message.find("id");
        if (id != message.end() && id->is_number_unsigned()) {
            const auto handler = pending_.find(id->get<std::uint64_t>());
            if (handler == pending_.end()) return;
            // The entry leaves pending_ before the call, because the handler may send another
            // command and so change the map, or destroy the pipe.
            const ReplyHandler onReply = std::move(handler->second);
            pending_.erase(handler);
            DevToolsReply reply;
            const auto result = message.find("result");
            const auto error = message.find("error");
            if (error != message.end() && error->is_object()) {
                reply.errorCode = error->value("code", std::int64_t{0});
                reply.errorMessage = error->value("message", std::string());
            } else {
                reply.ok = true;
                // A reply with neither an error object nor a result still gets an empty object, so
                // handlers can rely on a non-null result whenever ok is true.
                static const nlohmann::json kEmpty = nlohmann::json::object();
                reply.result = result != message.end() ? &*result : &kEmpty;
            }
            onReply(reply);
            return;
        }

        const auto method = message.find("method");
        if (method == message.end() || !method->is_string()) return;
        const auto handler = handlers_.find(method->get_ref<const std::string&>());
        if (handler == handlers_.end()) return;
        static const nlohmann::json kNoParams = nlohmann::json::object();
        const auto params = message.find("params");
        const auto session = message.find("sessionId");
        const std::string sessionId =
            session != message.end() && session->is_string() ? session->get<std::string>() : "";
        // Copied, so that the handler stays alive if it replaces itself through On or destroys the
        // pipe. The event's views and parameters point into locals of this call and end with it.
        const EventHandler onEvent = handler->second;
        onEvent(DevToolsEvent{method->get_ref<const std::string&>(), sessionId,
                              params != message.end() ? *params : kNoParams});
    } catch (const nlohmann::json::exception&) {
        // A message of an unexpected shape is ignored like an unknown one.
    }
}

// Commands still waiting are answered with an error, so that every start-up step finishes; the
// closed handler runs last.
void DevToolsPipe::Close()
{
    if (closed_) return;
    // Set before any handler runs: a nested Close then returns at once, and a Send from a failing
    // reply handler gets 0.
    closed_ = true;
    if (!queue_.empty()) ReportWriteInterest(false);
    queue_.clear();
    queuedBytes_ = 0;
    onLowWater_ = nullptr;
    frontOffset_ = 0;
    const std::weak_ptr<char> alive = alive_;
    // Taken into a local map, so the loop does not depend on the pipe's own members while handlers
    // run. If one destroys the pipe, the remaining handlers are dropped uncalled.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, handler] : pending) {
        DevToolsReply reply;
        reply.errorCode = kClosedErrorCode;
        reply.errorMessage = "The browser has gone.";
        handler(reply);
        if (alive.expired()) return;
    }
    if (onClosed_) {
        const auto onClosed = std::move(onClosed_);
        onClosed();
    }
}

}  // namespace quillory::chromium

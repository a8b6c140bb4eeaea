#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/posix/UniqueFd.h"

namespace quillory::chromium {

// The answer to one command: its result, or the browser's error object taken apart.
struct DevToolsReply {
    bool ok = false;
    const nlohmann::json* result = nullptr;  // valid only during the callback; null on error
    std::int64_t errorCode = 0;
    std::string errorMessage;
};

// One event: its method, the session it belongs to (empty at browser level) and its parameters.
struct DevToolsEvent {
    std::string_view method;
    std::string_view sessionId;
    const nlohmann::json& params;
};

// The browser's command channel over two pipes: JSON texts, each ended by a NUL byte. Both ends are
// non-blocking; the owner's loop calls OnReadable and OnWritable when the descriptors are ready.
// Commands are built as text by the caller, so a page message goes in exactly as it was written.
class DevToolsPipe {
public:
    using ReplyHandler = std::function<void(const DevToolsReply&)>;
    using EventHandler = std::function<void(const DevToolsEvent&)>;

    // A command this large gets no reply and kills the channel for good; anything bigger is refused.
    static constexpr std::size_t kMaxCommandBytes = 100u * 1024u * 1024u - 1u;
    // The page's script chooses the size of some events (a binding's payload): an event larger than
    // this is dropped as it arrives instead of being held whole. Replies are kept whatever their
    // size, since a command waits for each.
    static constexpr std::size_t kMaxEventBytes = 16u * 1024u * 1024u;

    DevToolsPipe(posix::UniqueFd readEnd, posix::UniqueFd writeEnd);
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;
    ~DevToolsPipe() = default;

    // Queues one command. `paramsJson` is a JSON object as text ("" for none). Returns the command
    // id, or 0 when the channel is closed or the command would reach the size limit.
    std::uint64_t Send(std::string_view method, std::string_view paramsJson, std::string_view sessionId = {},
                       ReplyHandler onReply = {});
    // The same, with the parameters written by `writeParams` straight into the command's text, which
    // is reserved for `paramsBytes` of them: a large body is then never held twice.
    using ParamsWriter = std::function<void(std::string& text)>;
    std::uint64_t SendWritten(std::string_view method, std::size_t paramsBytes, const ParamsWriter& writeParams,
                              std::string_view sessionId = {}, ReplyHandler onReply = {});
    // Calls `handler` once, from the loop, as soon as less than `bytes` of output wait to be written
    // (at once if that is already so). A later call replaces a handler that has not run yet; a closed
    // channel drops it.
    void WhenQueuedBelow(std::size_t bytes, std::function<void()> handler);

    // One handler per method; it sees the events of every session.
    void On(std::string method, EventHandler handler);
    // Called once, from the loop, when the peer has gone (end of file or a failed read or write).
    void SetClosedHandler(std::function<void()> handler);
    // Called with true when output starts waiting for the descriptor and with false when all of it
    // has gone, so that the loop watches for writability only while there is something to write.
    void SetWriteInterestHandler(std::function<void(bool)> handler);

    int ReadFd() const { return readEnd_.Get(); }
    int WriteFd() const { return writeEnd_.Get(); }
    bool WantsWrite() const { return !queue_.empty() && !closed_; }
    bool IsClosed() const { return closed_; }
    std::size_t QueuedBytes() const { return queuedBytes_; }

    void OnReadable();
    void OnWritable();
    // Ends the channel from this side, as if the peer had gone: every pending reply fails, then
    // the closed handler runs.
    void Close();

private:
    void Dispatch(std::string_view text);
    void ReportWriteInterest(bool wanted);

    posix::UniqueFd readEnd_;
    posix::UniqueFd writeEnd_;
    std::string readBuffer_;
    bool discardingEvent_ = false;  // the rest of an oversized event is skipped up to its end
    std::deque<std::string> queue_;
    std::size_t frontOffset_ = 0;
    std::size_t queuedBytes_ = 0;
    std::uint64_t nextId_ = 1;
    bool closed_ = false;
    std::unordered_map<std::uint64_t, ReplyHandler> pending_;
    std::unordered_map<std::string, EventHandler> handlers_;
    std::function<void()> onClosed_;
    std::function<void(bool)> onWriteInterest_;
    std::size_t lowWaterBytes_ = 0;
    std::function<void()> onLowWater_;
    // Shared with every dispatch in progress, so a handler may destroy the pipe it was called from.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quillory::chromium

/*
 * Drives a DevTools channel over two real pipes without an event loop: the test decides when the
 * channel reads and writes. Send only queues a command, and OnWritable moves as much of the queue
 * as fits into the pipe. In the other direction, bytes written by the test wait in the pipe until
 * OnReadable cuts them into messages at each NUL. A reply then goes to the handler given to Send
 * for its id, and an event to the handler set with On for its method.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/chromium/DevToolsPipe.h"

namespace quillory::chromium {
namespace {

using posix::UniqueFd;

// The NUL is added as a string of length one, because appending the literal "\0" would add
// nothing.
std::string Frame(std::string_view text) { return std::string(text) + std::string(1, '\0'); }

// The channel between two pipes, with the browser's ends held by the test, which plays the browser.
class DevToolsPipeTest : public ::testing::Test {
protected:
    // SIGPIPE is ignored so that a write to a closed pipe fails with an error instead of ending
    // the test process. The browser's read end does not block, which lets BrowserReadsAll find the
    // pipe empty and go on.
    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);
        // Index 0 is the read end and 1 the write end. The browser keeps the read end of the
        // commands and the write end of the replies, and the channel takes ownership of the other
        // two.
        int commands[2];
        int replies[2];
        ASSERT_EQ(::pipe2(commands, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(replies, O_CLOEXEC), 0);
        browserReads_.Reset(commands[0]);
        browserWrites_.Reset(replies[1]);
        ::fcntl(browserReads_.Get(), F_SETFL, O_NONBLOCK);
        pipe_ = std::make_unique<DevToolsPipe>(UniqueFd(replies[0]), UniqueFd(commands[1]));
    }

    // This end blocks, so writing more than the pipe has room for would hang the test. Callers
    // write small pieces and let the channel read in between, or enlarge the pipe first.
    void BrowserWrites(std::string_view bytes)
    {
        ASSERT_EQ(::write(browserWrites_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the channel has written so far, draining it as it goes.
    std::string BrowserReadsAll()
    {
        std::string seen;
        char buffer[65536];
        for (;;) {
            pipe_->OnWritable();
            const ssize_t got = ::read(browserReads_.Get(), buffer, sizeof buffer);
            // An empty pipe alone does not end the loop: while the channel still has bytes queued,
            // another round lets it refill the pipe that was just drained.
            if (got <= 0 && !pipe_->WantsWrite()) break;
            if (got > 0) seen.append(buffer, static_cast<std::size_t>(got));
        }
        return seen;
    }

    UniqueFd browserReads_;
    UniqueFd browserWrites_;
    std::unique_ptr<DevToolsPipe> pipe_;
};

TEST_F(DevToolsPipeTest, CommandsAreTextEndedByNulWithTheSessionAtTheTopAndParamsAsGiven)
{
    EXPECT_EQ(pipe_->Send("Page.enable", ""), 1u);
    // The escape and the trailing zero in 1.50 would not survive parsing and writing out again, so
    // finding them unchanged shows that params are copied as text.
    EXPECT_EQ(pipe_->Send("Runtime.callFunctionOn", R"({"arguments":[{"value":{"a":"\u00e9 1.50"}}]})", "S1"), 2u);
    EXPECT_EQ(BrowserReadsAll(), Frame(R"({"id":1,"method":"Page.enable"})") +
                                     Frame(R"({"id":2,"method":"Runtime.callFunctionOn","sessionId":"S1","params":)"
                                           R"({"arguments":[{"value":{"a":"\u00e9 1.50"}}]}})"));
}

TEST_F(DevToolsPipeTest, RepliesAndEventsArriveWhateverTheReadsCut)
{
    // Among the messages with a taker are an event nobody listens for, text that is not JSON, JSON
    // that is not an object and a reply to an id never sent. These must be skipped without
    // disturbing their neighbours.
    const std::string stream = Frame(R"({"id":1,"result":{"n":[1,2]}})") +
                               Frame(R"({"method":"Unknown.event","params":{}})") + Frame("not json") + Frame("[1]") +
                               Frame(R"({"method":"Runtime.bindingCalled","sessionId":"S","params":{"p":"x"}})") +
                               Frame(R"({"id":9,"result":{}})") +
                               Frame(R"({"id":2,"error":{"code":-32000,"message":"gone"}})");
    // A byte at a time, cuts inside and between messages, and everything in one read.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{30}, stream.size()}) {
        // Starts each round with new pipes and a new channel, whose ids begin at 1 again and so
        // match the ids 1 and 2 fixed in the stream.
        SetUp();
        std::vector<std::string> seen;
        pipe_->Send("Target.getTargets", "", {},
                    [&seen](const DevToolsReply& reply) { seen.push_back("reply " + reply.result->dump()); });
        pipe_->Send("Page.crash", "", {}, [&seen](const DevToolsReply& reply) {
            seen.push_back("error " + std::to_string(reply.errorCode) + " " + reply.errorMessage);
        });
        pipe_->On("Runtime.bindingCalled", [&seen](const DevToolsEvent& event) {
            seen.push_back(std::string(event.method) + " " + std::string(event.sessionId) + " " + event.params.dump());
        });
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            BrowserWrites(stream.substr(at, piece));
            pipe_->OnReadable();
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"reply {\"n\":[1,2]}", "Runtime.bindingCalled S {\"p\":\"x\"}",
                                                  "error -32000 gone"}))
            << "cut every " << piece << " bytes";
    }
}

// Whether it ends within one read or streams in over many.
TEST_F(DevToolsPipeTest, OversizedEventsAreDroppedAsTheyArriveWhileLargeRepliesAreKept)
{
    const std::string big(DevToolsPipe::kMaxEventBytes, 'x');
    const auto binding = [](const std::string& payload) {
        return Frame(R"({"method":"Runtime.bindingCalled","params":{"payload":")" + payload + "\"}}");
    };
    // The payload alone is as long as the limit, so its event is over it. The small events after
    // each large one show that reading picks up again at the right message, and the reply with an
    // equally long value shows that the limit is for events only.
    const std::string stream = binding(big) + binding("small") + binding(big + big) + binding("after") +
                               Frame(R"({"id":1,"result":{"value":")" + big + "\"}}");
    std::vector<std::string> seen;
    pipe_->Send("Runtime.evaluate", "", {},
                [&seen](const DevToolsReply& reply) { seen.push_back(std::to_string(reply.result->dump().size())); });
    // Ten characters are enough to tell the events apart and keep a failure message short should a
    // large one get through.
    pipe_->On("Runtime.bindingCalled",
              [&seen](const DevToolsEvent& event) { seen.push_back(event.params.value("payload", "").substr(0, 10)); });
    constexpr std::size_t kPiece = 65536;
    for (std::size_t at = 0; at < stream.size(); at += kPiece) {
        BrowserWrites(std::string_view(stream).substr(at, kPiece));
        pipe_->OnReadable();
    }
    // The result is the value plus 12 bytes: ten for {"value":" and two for "}.
    EXPECT_EQ(seen, (std::vector<std::string>{"small", "after", std::to_string(big.size() + 12)}));
}

TEST_F(DevToolsPipeTest, LargeCommandDrainsInPiecesAndAsksForWritabilityOnlyWhileItWaits)
{
    std::vector<bool> interest;
    pipe_->SetWriteInterestHandler([&interest](bool wanted) { interest.push_back(wanted); });
    const std::string value(5 * 1024 * 1024, 'x');
    const std::string params = R"({"value":")" + value + R"("})";
    pipe_->Send("Big.command", params);
    pipe_->Send("Small.command", "");
    EXPECT_TRUE(pipe_->WantsWrite());

    pipe_->OnWritable();  // the pipe takes only what fits
    EXPECT_TRUE(pipe_->WantsWrite());
    const std::string seen = BrowserReadsAll();
    EXPECT_FALSE(pipe_->WantsWrite());
    EXPECT_EQ(pipe_->QueuedBytes(), 0u);
    // The handler hears changes only: true when the first command starts to wait, nothing for the
    // second, and false once both are written.
    EXPECT_EQ(interest, (std::vector<bool>{true, false}));
    const std::string expected = Frame(R"({"id":1,"method":"Big.command","params":)" + params + "}") +
                                 Frame(R"({"id":2,"method":"Small.command"})");
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(seen == expected) << seen.size() << " bytes instead of " << expected.size();
}

// A large response is written into its command by the caller and the next one is built only once
// the channel has nearly drained, so that one command's worth waits in memory at a time.
TEST_F(DevToolsPipeTest, WrittenParamsGoIntoTheCommandAndTheLowWaterHandlerRunsOnceTheQueueDrains)
{
    int runs = 0;
    pipe_->WhenQueuedBelow(1, [&runs] { ++runs; });
    EXPECT_EQ(runs, 1);  // nothing waits: at once

    const std::string value(3 * 1024 * 1024, 'v');
    // The size given is exactly what the callback appends: ten bytes before the value and two
    // after it.
    pipe_->SendWritten(
        "Big.written", value.size() + 12,
        [&value](std::string& text) {
            text += R"({"value":")";
            text += value;
            text += R"("})";
        },
        "S");
    std::vector<std::size_t> queuedAtRun;
    // The handler sends a command itself, and the queue stays below the mark afterwards. It must
    // still run only once, which the single recorded size confirms.
    pipe_->WhenQueuedBelow(1024 * 1024, [this, &queuedAtRun] {
        queuedAtRun.push_back(pipe_->QueuedBytes());
        pipe_->Send("After.drain", "");
    });
    pipe_->OnWritable();  // the pipe takes only what fits
    EXPECT_TRUE(queuedAtRun.empty());

    const std::string seen = BrowserReadsAll();
    ASSERT_EQ(queuedAtRun.size(), 1u);
    EXPECT_LT(queuedAtRun[0], 1024u * 1024u);
    const std::string expected =
        Frame(R"({"id":1,"method":"Big.written","sessionId":"S","params":{"value":")" + value + R"("}})") +
        Frame(R"({"id":2,"method":"After.drain"})");
    EXPECT_TRUE(seen == expected) << seen.size() << " bytes instead of " << expected.size();
}

TEST_F(DevToolsPipeTest, CommandThatWouldReachTheLimitIsRefusedAndTheChannelStaysUsable)
{
    const std::string prefix = R"({"id":1,"method":"M","params":)";
    // With the prefix and the closing brace the text comes to kMaxCommandBytes + 1, one byte too
    // many. The quotes at both ends make the spaces a valid JSON string.
    std::string params(DevToolsPipe::kMaxCommandBytes - prefix.size() - 1 + 1, ' ');
    params.front() = '"';
    params.back() = '"';
    EXPECT_EQ(pipe_->Send("M", params), 0u);
    EXPECT_FALSE(pipe_->WantsWrite());
    // Dropping the last byte removes the closing quote, so the next line puts it back over a
    // space. The text is now exactly kMaxCommandBytes, and its NUL makes the queue one byte
    // longer. The id is 1 because the refused command used none up.
    params.pop_back();
    params.back() = '"';
    EXPECT_EQ(pipe_->Send("M", params), 1u);  // one byte less is the largest command answered
    EXPECT_EQ(pipe_->QueuedBytes(), DevToolsPipe::kMaxCommandBytes + 1);
}

TEST_F(DevToolsPipeTest, EndOfFileAnswersWaitingCommandsWithAnErrorThenReportsTheCloseOnce)
{
    std::vector<std::string> seen;
    pipe_->Send("A", "", {}, [&seen](const DevToolsReply& reply) { seen.push_back(reply.ok ? "ok" : "failed"); });
    pipe_->SetClosedHandler([&seen] { seen.push_back("closed"); });
    // Closing the only write end makes the channel's next read report end of file. The second
    // OnReadable checks that nothing is reported again.
    browserWrites_.Reset();
    pipe_->OnReadable();
    pipe_->OnReadable();
    EXPECT_EQ(seen, (std::vector<std::string>{"failed", "closed"}));
    EXPECT_TRUE(pipe_->IsClosed());
    EXPECT_EQ(pipe_->Send("B", ""), 0u);
}

TEST_F(DevToolsPipeTest, WriteToABrowserThatHasGoneClosesTheChannel)
{
    bool closed = false;
    pipe_->SetClosedHandler([&closed] { closed = true; });
    pipe_->Send("A", "");
    browserReads_.Reset();
    pipe_->OnWritable();
    EXPECT_TRUE(closed);
}

TEST_F(DevToolsPipeTest, HandlerMayDestroyTheChannelWhileMoreMessagesWait)
{
    int calls = 0;
    pipe_->On("E", [this, &calls](const DevToolsEvent&) {
        ++calls;
        pipe_.reset();
    });
    // Both events are in the pipe before the one call. Once the first handler has destroyed the
    // channel, OnReadable must neither touch its members nor deliver the second.
    BrowserWrites(Frame(R"({"method":"E"})") + Frame(R"({"method":"E"})"));
    pipe_->OnReadable();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pipe_, nullptr);
}

// A flood of events is taken a part at a time, in order, leaving the rest in the pipe for the
// loop's next turn, so that the browser's channel cannot hold the loop.
TEST_F(DevToolsPipeTest, AFloodOfEventsIsTakenAPartPerCallInOrder)
{
    // Each event takes at most 35 bytes with its NUL, so 5,000 come to under 175,000 bytes. That
    // is more than a pipe's usual 64 KiB, and the blocking write would hang without the larger
    // size.
    ASSERT_GE(::fcntl(browserWrites_.Get(), F_SETPIPE_SZ, 1 << 20), 1 << 20);
    constexpr int kEvents = 5'000;
    std::string flood;
    for (int i = 0; i < kEvents; ++i) flood += Frame(R"({"method":"E","params":{"n":)" + std::to_string(i) + "}}");
    BrowserWrites(flood);
    std::vector<int> seen;
    pipe_->On("E", [&seen](const DevToolsEvent& event) { seen.push_back(event.params["n"].get<int>()); });

    pipe_->OnReadable();
    EXPECT_GT(seen.size(), 0u);
    EXPECT_LT(seen.size(), static_cast<std::size_t>(kEvents) / 2);
    // The count of calls is bounded so that a channel that stops delivering fails the test instead
    // of looping forever.
    for (int calls = 1; calls < kEvents && seen.size() < kEvents; ++calls) pipe_->OnReadable();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace quillory::chromium

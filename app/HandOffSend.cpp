/*
 * Packs paths into copy-data messages and sends them in order, each send finishing before the next
 * batch is built. SendHandOffPaths does the batching; SendHandOff frames one message and reads the
 * answer.
 */
#include <limits>

#include "app/CommandLine.h"
#include "app/HandOff.h"

namespace quillory {

namespace {

constexpr std::intptr_t kAccepted = 1;

}  // namespace

bool SendHandOff(Platform& platform, const PeerWindow& window, std::u16string_view payload)
{
    // The byte count has 32 bits, so doubling more than 2,147,483,647 units would wrap.
    if (payload.size() > std::numeric_limits<std::uint32_t>::max() / 2) return false;
    CopyData data;
    data.tag = kHandOffTag;
    data.byteCount = static_cast<std::uint32_t>(payload.size() * 2);
    data.bytes = payload.empty() ? nullptr : payload.data();

    std::intptr_t answer = 0;
    if (!platform.singleInstance.SendCopyData(window, data, kHandOffSendTimeoutMilliseconds, answer)) return false;
    return answer == kAccepted;
}

// Relative paths resolve here, against the folder this launch was started in; the primary runs
// elsewhere.
bool SendHandOffPaths(Platform& platform, const PeerWindow& window, const std::vector<std::u16string>& paths)
{
    if (paths.empty()) return SendHandOff(platform, window, {});

    std::u16string payload;
    std::size_t pathsInPayload = 0;
    for (const std::u16string& path : paths) {
        payload += MakeAbsolutePath(platform.files, path);
        payload.push_back(u'\0');
        if (++pathsInPayload < kHandOffPathsPerMessage) continue;
        if (!SendHandOff(platform, window, payload)) return false;
        payload.clear();
        pathsInPayload = 0;
    }
    // Sends the last partial batch: 130 paths go as 64, 64 and 2, while 128 leave nothing here and
    // no empty message follows.
    return payload.empty() || SendHandOff(platform, window, payload);
}

}  // namespace quillory

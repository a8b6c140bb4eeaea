#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quillory {

// A later launch hands its paths to the primary window as copy-data: this tag, and a payload of
// UTF-16 units (in the machine's byte order), each path followed by one 0x0000 unit. No header,
// no count. An empty payload still brings the primary window to the front.
inline constexpr std::uint64_t kHandOffTag = 0x51595231;  // "QYR1" read as big-endian ASCII
inline constexpr std::size_t kHandOffPathsPerMessage = 64;
inline constexpr std::size_t kHandOffMaxPathUnits = 32'767;
// Exactly a full message of the longest paths, terminators included.
inline constexpr std::uint32_t kHandOffMaxBytes = kHandOffPathsPerMessage * (kHandOffMaxPathUnits + 1) * 2;
inline constexpr std::uint32_t kHandOffSendTimeoutMilliseconds = 5'000;

// Sends one payload to the primary window; true only when it arrived and was accepted.
bool SendHandOff(Platform& platform, const PeerWindow& window, std::u16string_view payload);

// Sends every path, made absolute here, at most 64 to a message; with no paths, one empty message.
// Stops at the first message that fails.
bool SendHandOffPaths(Platform& platform, const PeerWindow& window, const std::vector<std::u16string>& paths);

}  // namespace quillory

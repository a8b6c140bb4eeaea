#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DocumentBytes.h"
#include "platform/FileSystem.h"

namespace quillory {

// The largest file that is read: 32 MiB. A file of exactly this size is read, one byte more is not.
inline constexpr std::uint64_t MaxDocumentBytes = 33'554'432;

// Reads the raw bytes of one document. On failure `bytes` is empty and `message` holds the finished
// sentence for the user; on success `message` is left as it was.
[[nodiscard]] bool ReadDocumentFile(FileSystem& files, std::u16string_view path, DocumentBytes& bytes,
                                    std::u16string& message);

}  // namespace quillory

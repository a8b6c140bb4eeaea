#include <cstring>

#include "app/HandOff.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

// The sender is another process: anything it gives may be wrong, so the shape is checked before
// a byte is read.
bool IsWellFormedHandOff(const CopyData* data)
{
    if (data == nullptr || data->tag != kHandOffTag) return false;
    if (data->byteCount % 2 != 0 || data->byteCount > kHandOffMaxBytes) return false;
    return data->byteCount == 0 || data->bytes != nullptr;
}

// The sender's buffer need not be aligned for UTF-16 units, so they are copied out.
char16_t UnitAt(const unsigned char* bytes, std::size_t index)
{
    char16_t unit = 0;
    std::memcpy(&unit, bytes + index * 2, sizeof unit);
    return unit;
}

std::u16string ReadUnits(const unsigned char* bytes, std::size_t first, std::size_t count)
{
    std::u16string text(count, u'\0');
    std::memcpy(text.data(), bytes + first * 2, count * 2);
    return text;
}

// Splits the payload at each 0x0000 unit and at its end, so a last path without its terminator
// still counts. Empty and overlong segments are skipped without counting toward the 64.
std::size_t AppendHandOffPaths(const CopyData& data, std::vector<std::u16string>& paths)
{
    const auto* bytes = static_cast<const unsigned char*>(data.bytes);
    const std::size_t unitCount = data.byteCount / 2;
    std::size_t taken = 0;
    std::size_t segmentStart = 0;
    for (std::size_t position = 0; position <= unitCount && taken < kHandOffPathsPerMessage; ++position) {
        if (position < unitCount && UnitAt(bytes, position) != 0) continue;
        const std::size_t length = position - segmentStart;
        if (length >= 1 && length <= kHandOffMaxPathUnits) {
            paths.push_back(ReadUnits(bytes, segmentStart, length));
            ++taken;
        }
        segmentStart = position + 1;
    }
    return taken;
}

}  // namespace

// Only copies and posts: the sender waits for the answer, so the tabs open later, from the loop.
bool QuilloryApp::ReceiveHandOff(const CopyData* data)
{
    if (!IsWellFormedHandOff(data)) return false;
    const std::size_t taken = AppendHandOffPaths(*data, pendingPaths);
    if (hwnd == nullptr) return true;
    hwnd->RestoreAndBringToFront();
    if (taken > 0) hwnd->Post(AppMessage::OpenPendingPaths);
    return true;
}

}  // namespace quillory

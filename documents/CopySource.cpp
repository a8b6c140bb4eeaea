#include <optional>

#include "base/TextConversion.h"
#include "documents/ClipboardText.h"
#include "documents/DocumentFile.h"
#include "documents/SectionExtraction.h"
#include "protocol/CommandFields.h"
#include "state/FileStamp.h"
#include "state/QuilloryApp.h"
#include "state/StatusTones.h"

namespace quillory {

namespace {

constexpr std::u16string_view kNothingShown = u"Open a document before copying.";
constexpr std::u16string_view kFileGone = u"The file was moved or deleted, so there is nothing to copy.";
constexpr std::u16string_view kFileChanged =
    u"The file changed on disk, so Quillory reloaded it. Copy again to get the current text.";

constexpr int kClipboardAttempts = 20;
constexpr std::uint32_t kClipboardRetryMilliseconds = 25;

struct CopyRequest {
    std::uint32_t requestId = 0;
    std::uint32_t tabId = 0;
    std::int64_t sectionIndex = -1;  // -1: the whole document
    std::int64_t headingCount = 0;   // as the page counted them; only looked at for a section
};

std::optional<std::int64_t> NumberInRange(std::u16string_view field, std::int64_t low, std::int64_t high)
{
    const std::optional<std::int64_t> value = ParseCommandNumber(field);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// Exactly four numbers: request id, tab id, section index, heading count.
std::optional<CopyRequest> ParseCopyRequest(std::u16string_view argument)
{
    const std::vector<std::u16string_view> fields = SplitCommandFields(argument);
    if (fields.size() != 4) return std::nullopt;
    const auto requestId = NumberInRange(fields[0], 0, 4'294'967'295);
    const auto tabId = NumberInRange(fields[1], 1, 4'294'967'295);
    const auto sectionIndex = NumberInRange(fields[2], -1, 2'147'483'647);
    const auto headingCount = NumberInRange(fields[3], 0, 2'147'483'647);
    if (!requestId || !tabId || !sectionIndex || !headingCount) return std::nullopt;
    return CopyRequest{static_cast<std::uint32_t>(*requestId), static_cast<std::uint32_t>(*tabId), *sectionIndex,
                       *headingCount};
}

// Closes the clipboard when the copy is done, however it ends.
class ClipboardSession {
public:
    explicit ClipboardSession(Clipboard& clipboard) : clipboard_(clipboard) {}
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    ~ClipboardSession() { clipboard_.Close(); }

private:
    Clipboard& clipboard_;
};

}  // namespace

// Copies never come from memory: the file is read again, and only when it is still the version
// on screen, so that a section index counted on the page points at the same heading in the file.
// Every accepted request gets one "copied" answer first, then a notice when it failed.
void QuilloryApp::CopySource(std::u16string_view argument)
{
    const std::optional<CopyRequest> request = ParseCopyRequest(argument);
    if (!request) return;
    const auto refuse = [&](std::u16string_view sentence, std::string_view tone) {
        SendCopied(request->requestId, false);
        SendStatus(sentence, tone);
    };

    DocumentTab* tab = FindTab(request->tabId);
    if (tab == nullptr || !tab->documentShown || tab->id != activeTabId) {
        refuse(kNothingShown, kWarningTone);
        return;
    }

    // The page shows another version than the file holds: show the file's, and let the user copy
    // again from what they now see.
    const auto reloadChanged = [&] {
        SendCopied(request->requestId, false);
        LoadTab(*tab, true);
        SendStatusAfterLoad(kFileChanged);
    };

    const FileStamp current = CurrentFileStamp(instance.files, tab->path);
    if (!current.valid) {
        refuse(kFileGone, kWarningTone);
        return;
    }
    if (!tab->shownStamp.valid || !tab->shownStamp.SameFileVersion(current)) {
        reloadChanged();
        return;
    }

    DocumentBytes bytes;
    std::u16string readError;
    if (!ReadDocumentFile(instance.files, tab->path, bytes, readError)) {
        refuse(readError, kErrorTone);
        return;
    }
    const SectionResult section = ExtractSection(bytes, request->sectionIndex);
    if (request->sectionIndex >= 0 && static_cast<std::uint64_t>(request->headingCount) != section.headingCount) {
        reloadChanged();
        return;
    }
    if (!section.ok) {
        refuse(Utf8ToWide(section.error), kWarningTone);
        return;
    }
    if (!PutTextOnClipboard(ToClipboardText(section.text, instance.wording.copiedLineEnds))) {
        refuse(instance.wording.clipboardBusy, kErrorTone);
        return;
    }
    SendCopied(request->requestId, true);
}

// Another program may hold the clipboard for a moment; it is asked again for up to half a second.
bool QuilloryApp::PutTextOnClipboard(std::u16string_view text)
{
    Clipboard& clipboard = instance.clipboard;
    bool opened = false;
    for (int attempt = 0; attempt < kClipboardAttempts && !opened; ++attempt) {
        opened = clipboard.Open(hwnd);
        if (!opened) instance.clock.Sleep(kClipboardRetryMilliseconds);
    }
    if (!opened) return false;
    const ClipboardSession session(clipboard);
    return clipboard.PutUnicodeText(text);
}

}  // namespace quillory

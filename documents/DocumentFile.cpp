/*
 * Reads one document whole into the caller's buffer, or gives a sentence saying why it could not.
 * The path is checked first, then the file is opened, measured against the size limit and read in
 * a loop up to the measured size.
 */
#include "documents/DocumentFile.h"

#include <algorithm>

#include "platform/SystemErrorText.h"

namespace quillory {

namespace {

constexpr std::u16string_view kNotFound = u"Quillory could not find this file.";
constexpr std::u16string_view kFolder = u"That path is a folder, not a Markdown file.";
constexpr std::u16string_view kCannotOpen = u"Quillory could not read this file. ";
constexpr std::u16string_view kCannotMeasure = u"Quillory could not measure this file. ";
constexpr std::u16string_view kTooLarge =
    u"This file is larger than Quillory's 32 MB safety limit. Open it in an editor if you need to inspect the raw "
    u"text.";
constexpr std::u16string_view kCannotFinish = u"Quillory could not finish reading this file. ";

// The largest single read request, as the Windows read call takes a 32-bit count.
constexpr std::size_t kMaxReadChunk = 4'294'967'295;

// The prefixes passed here end in a space, as the system's text is appended directly.
std::u16string WithSystemText(std::u16string_view prefix, const FileSystem& files, SystemError error)
{
    return std::u16string(prefix).append(SystemErrorText(files, error));
}

}  // namespace

bool ReadDocumentFile(FileSystem& files, std::u16string_view path, DocumentBytes& bytes, std::u16string& message)
{
    bytes.Clear();

    FileAttributes attributes;
    SystemError error = 0;
    // Any failure here gives the same sentence; the system's error is not shown.
    if (!files.GetAttributes(path, attributes, error)) {
        message = kNotFound;
        return false;
    }
    if (attributes.isDirectory) {
        message = kFolder;
        return false;
    }

    const auto file = files.OpenForReading(path, error);
    if (!file) {
        message = WithSystemText(kCannotOpen, files, error);
        return false;
    }

    std::uint64_t size = 0;
    if (!file->Size(size, error)) {
        message = WithSystemText(kCannotMeasure, files, error);
        return false;
    }
    // Tested before the buffer is sized, so an oversized file costs no memory and the cast to
    // size_t below cannot lose bits.
    if (size > MaxDocumentBytes) {
        message = kTooLarge;
        return false;
    }

    // The measured size bounds the read: a file that shrinks meanwhile gives the shorter content,
    // bytes appended after the measurement wait for the next read.
    bytes.ResizeForOverwrite(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // A read may deliver less than asked, so the next one continues at `done`.
    while (done < bytes.size()) {
        std::size_t got = 0;
        if (!file->Read(bytes.data() + done, std::min(bytes.size() - done, kMaxReadChunk), got, error)) {
            bytes.Clear();
            message = WithSystemText(kCannotFinish, files, error);
            return false;
        }
        // Zero bytes means the file ended early; without this stop the loop could spin forever.
        if (got == 0) break;
        done += got;
    }
    // If 100 bytes were measured and the reads gave 60, then 0, 60 remain.
    bytes.Truncate(done);
    return true;
}

}  // namespace quillory

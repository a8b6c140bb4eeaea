/*
 * Keeps files and folders in one map from normalised path to entry and answers the file system
 * interface from it. Tests fill the map and set faults on single entries. Queries about an
 * existing path go through one lookup that also picks the error for an absent one, and opening a
 * file hands copies of its contents and faults to a separate reader, which plays out the size and
 * read faults without touching the map.
 */
#include "tests/fakes/FakeFileSystem.h"

#include <algorithm>
#include <cstring>

#include "base/CaseMapping.h"
#include "base/PathRules.h"

namespace quillory::testing {

namespace {

// Works on the contents and faults as they were at opening, so later changes to the entry do not
// reach it. The call counter belongs to the file system, which must outlive this reader.
class FakeReadableFile final : public ReadableFile {
public:
    FakeReadableFile(std::string contents, const FakeFileSystem::Faults& faults, int& readCalls)
        : contents_(std::move(contents)), faults_(faults), readCalls_(readCalls)
    {
    }

    bool Size(std::uint64_t& size, SystemError& error) override
    {
        if (faults_.size) {
            error = *faults_.size;
            return false;
        }
        size = faults_.reportedSize.value_or(contents_.size());
        // Cut only after the size is taken, so the caller is told more than it can read: 10 bytes
        // with shrinkTo 4 report 10, then deliver 4. The min keeps a larger shrinkTo from padding
        // the contents.
        if (faults_.shrinkTo) contents_.resize(std::min(contents_.size(), *faults_.shrinkTo));
        return true;
    }

    bool Read(char* buffer, std::size_t capacity, std::size_t& bytesRead, SystemError& error) override
    {
        ++readCalls_;
        if (faults_.failReadAfter && position_ >= *faults_.failReadAfter) {
            error = faults_.readError;
            return false;
        }
        // The inner min keeps the unsigned subtraction from wrapping when a Size call between
        // reads has cut the contents below position_. At the end this gives 0 bytes and success.
        std::size_t available = contents_.size() - std::min(position_, contents_.size());
        // The check above leaves position_ below the limit, so this cannot wrap. With 10 bytes, a
        // limit of 6 and a capacity of 4, reads give 4, then 2, then the error.
        if (faults_.failReadAfter) available = std::min(available, *faults_.failReadAfter - position_);
        bytesRead = std::min(capacity, available);
        if (bytesRead > 0) std::memcpy(buffer, contents_.data() + position_, bytesRead);
        position_ += bytesRead;
        return true;
    }

private:
    std::string contents_;
    FakeFileSystem::Faults faults_;
    int& readCalls_;
    std::size_t position_ = 0;
};

}  // namespace

FakeFileSystem::FakeFileSystem(PathSyntax syntax, std::u16string currentFolder)
    : syntax_(syntax), currentFolder_(std::move(currentFolder))
{
}

std::u16string FakeFileSystem::Key(std::u16string_view path) const
{
    std::u16string key = LexicallyNormal(path, syntax_);
    return syntax_ == PathSyntax::Windows ? UpperCase(key) : key;
}

void FakeFileSystem::AddFolder(std::u16string_view path)
{
    const std::u16string normal = LexicallyNormal(path, syntax_);
    const std::u16string parent = ParentFolder(normal, syntax_);
    // Adds parents first; the recursion ends where a path has no parent or is its own.
    if (!parent.empty() && parent != normal) AddFolder(parent);
    Entry& entry = entries_[Key(normal)];
    // A folder added again keeps its first spelling, which CanonicalPath reports.
    if (entry.spelling.empty()) entry.spelling = normal;
    entry.isDirectory = true;
}

void FakeFileSystem::AddFile(std::u16string_view path, std::string contents, std::uint64_t writeTime)
{
    const std::u16string normal = LexicallyNormal(path, syntax_);
    AddFolder(ParentFolder(normal, syntax_));
    // Adding over an existing entry replaces its contents and time but leaves its faults set.
    Entry& entry = entries_[Key(normal)];
    entry.spelling = normal;
    entry.isDirectory = false;
    entry.contents = std::move(contents);
    entry.writeTime = writeTime;
}

void FakeFileSystem::Remove(std::u16string_view path) { entries_.erase(Key(path)); }

void FakeFileSystem::SetWriteTime(std::u16string_view path, std::uint64_t writeTime)
{
    // Throws std::out_of_range for an unknown path instead of adding an entry.
    entries_.at(Key(path)).writeTime = writeTime;
}

// The reference stays valid until the entry is removed, since map nodes do not move. Set read
// faults before opening, as the reader takes a copy.
FakeFileSystem::Faults& FakeFileSystem::FaultsFor(std::u16string_view path) { return entries_.at(Key(path)).faults; }

FakeFileSystem::Entry* FakeFileSystem::Find(std::u16string_view path, SystemError& error)
{
    const auto found = entries_.find(Key(path));
    if (found == entries_.end()) {
        // The error depends on the parent: a missing file in a known folder gives 2, one in an
        // unknown folder gives 3.
        const auto parent = entries_.find(Key(ParentFolder(LexicallyNormal(path, syntax_), syntax_)));
        error = parent == entries_.end() ? kPathNotFound : kFileNotFound;
        return nullptr;
    }
    // Applied here, this fault also stops OpenForReading, before its own open fault is looked at.
    if (found->second.faults.attributes) {
        error = *found->second.faults.attributes;
        return nullptr;
    }
    return &found->second;
}

bool FakeFileSystem::GetAttributes(std::u16string_view path, FileAttributes& attributes, SystemError& error)
{
    const Entry* entry = Find(path, error);
    if (!entry) return false;
    attributes.isDirectory = entry->isDirectory;
    attributes.writeTime = entry->writeTime;
    attributes.size = entry->contents.size();
    return true;
}

bool FakeFileSystem::CanonicalPath(std::u16string_view path, std::u16string& canonical, SystemError& error)
{
    const Entry* entry = Find(path, error);
    if (!entry) return false;
    canonical = entry->spelling;
    return true;
}

bool FakeFileSystem::FullPath(std::u16string_view path, std::u16string& full)
{
    // Purely lexical: nothing is looked up, so the path need not exist.
    full = LexicallyNormal(
        IsAbsolutePath(path, syntax_) ? std::u16string(path) : JoinPath(currentFolder_, path, syntax_), syntax_);
    return true;
}

std::unique_ptr<ReadableFile> FakeFileSystem::OpenForReading(std::u16string_view path, SystemError& error)
{
    const Entry* entry = Find(path, error);
    if (!entry) return nullptr;
    if (entry->faults.open) {
        error = *entry->faults.open;
        return nullptr;
    }
    // As on Windows, a folder cannot be opened as a file.
    if (entry->isDirectory) {
        error = kAccessDenied;
        return nullptr;
    }
    return std::make_unique<FakeReadableFile>(entry->contents, entry->faults, readCalls);
}

// A file in the way fails the call, as on Windows: where the folder itself should be, and where
// one of its parents should be.
bool FakeFileSystem::CreateFolders(std::u16string_view path, SystemError& error)
{
    const std::u16string normal = LexicallyNormal(path, syntax_);
    // Checks the whole chain upwards before adding anything, so a failure leaves the map
    // unchanged. With a file at C:\a, asking for C:\a gives 183 and asking for C:\a\b gives 3.
    for (std::u16string prefix = normal;; prefix = ParentFolder(prefix, syntax_)) {
        const auto found = entries_.find(Key(prefix));
        if (found != entries_.end() && !found->second.isDirectory) {
            error = prefix == normal ? kAlreadyExists : kPathNotFound;
            return false;
        }
        const std::u16string parent = ParentFolder(prefix, syntax_);
        if (parent.empty() || parent == prefix) break;
    }
    AddFolder(normal);
    return true;
}

bool FakeFileSystem::IsMissingError(SystemError error) const
{
    // Holds both codes Find gives for an absent path; access denied, sharing violations and read
    // errors stay out, so they count as real failures.
    constexpr SystemError kMissing[] = {2, 3, 53, 64, 123, 267};
    return std::find(std::begin(kMissing), std::end(kMissing), error) != std::end(kMissing);
}

std::u16string FakeFileSystem::DescribeError(SystemError error) const
{
    // Texts keep the trailing line break that Windows messages carry, so callers have to cope with
    // it. Other codes give an empty text.
    switch (error) {
    case kFileNotFound: return u"The system cannot find the file specified.\r\n";
    case kPathNotFound: return u"The system cannot find the path specified.\r\n";
    case kAccessDenied: return u"Access is denied.\r\n";
    case kSharingViolation:
        return u"The process cannot access the file because it is being used by another process. \r\n";
    case kCrcError: return u"Data error (cyclic redundancy check).\r\n";
    case kAlreadyExists: return u"Cannot create a file when that file already exists.\r\n";
    default: return {};
    }
}

}  // namespace quillory::testing

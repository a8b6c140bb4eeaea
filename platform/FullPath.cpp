#include "platform/FullPath.h"

#include <vector>

#include "base/PathRules.h"

namespace quillory {

namespace {

// The canonical form of the part of the path that exists, followed by the rest as written.
// Fails only on an error other than "does not exist".
bool WeaklyCanonical(FileSystem& files, std::u16string_view path, std::u16string& result)
{
    if (path.empty()) {
        result.clear();
        return true;
    }
    SystemError error = 0;
    if (files.CanonicalPath(path, result, error)) return true;
    if (!files.IsMissingError(error)) return false;

    const PathSyntax syntax = files.Syntax();
    // A relative path that does not exist is made full first: the walk below would otherwise
    // return it still relative.
    std::u16string start(path);
    if (!IsAbsolutePath(path, syntax) && !files.FullPath(path, start)) return false;

    // Walk from the root (asked as one piece: a drive name alone is no folder) to the first
    // prefix that does not exist; from there on the names are appended as they stand.
    const std::u16string normal = LexicallyNormal(start, syntax);
    const PathParts parts = SplitPath(normal, syntax);
    std::u16string grown = std::u16string(parts.rootName).append(parts.rootDirectory);
    std::vector<std::u16string_view> names = PathElements(parts.relative, syntax);
    bool exists = true;
    for (std::size_t i = 0; i <= names.size(); ++i) {
        if (i > 0) grown = JoinPath(grown, names[i - 1], syntax);
        if (!exists || grown.empty()) continue;
        std::u16string canonical;
        if (files.CanonicalPath(grown, canonical, error)) {
            grown = std::move(canonical);
        } else if (files.IsMissingError(error)) {
            exists = false;
        } else {
            return false;
        }
    }
    result = std::move(grown);
    return true;
}

}  // namespace

std::u16string NormalizeFullPath(FileSystem& files, std::u16string_view path)
{
    std::u16string result;
    if (WeaklyCanonical(files, path, result)) return result;
    if (files.FullPath(path, result)) return result;
    return std::u16string(path);
}

bool IsWithinFolder(FileSystem& files, std::u16string_view folder, std::u16string_view candidate)
{
    std::u16string canonicalFolder;
    std::u16string canonicalCandidate;
    SystemError error = 0;
    if (!files.CanonicalPath(folder, canonicalFolder, error) ||
        !files.CanonicalPath(candidate, canonicalCandidate, error)) {
        return false;
    }
    const PathSyntax syntax = files.Syntax();
    const auto folderElements = PathElements(canonicalFolder, syntax);
    const auto candidateElements = PathElements(canonicalCandidate, syntax);
    if (candidateElements.size() < folderElements.size()) return false;
    for (std::size_t i = 0; i < folderElements.size(); ++i) {
        if (folderElements[i] != candidateElements[i]) return false;
    }
    return true;
}

}  // namespace quillory

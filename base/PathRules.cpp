/*
 * Takes UTF-16 paths apart and rebuilds them purely as text, under Windows or POSIX rules.
 * SplitPath is the base: it cuts a path into root name, root directory and relative part, and
 * normalising, listing elements and finding a parent or file name build on those pieces.
 * ForEachName then yields the names inside the relative part. The pieces and elements are views,
 * so the caller's text must outlive them, while the functions that return std::u16string hand back
 * copies.
 */
#include "base/PathRules.h"

#include <array>

#include "base/CaseMapping.h"

namespace quillory {

namespace {

bool IsAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// Windows root names: "C:", a device prefix ("\\?\", "\\.\", "\??\") or a server ("\\server").
std::size_t WindowsRootNameLength(std::u16string_view path)
{
    constexpr auto syntax = PathSyntax::Windows;
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') return 2;
    // The root name stops before the fourth unit, which SplitPath then counts as the root
    // directory: "\\?\C:\x" gives "\\?", "\" and "C:\x".
    if (path.size() >= 4 && IsPathSeparator(path[3], syntax) && IsPathSeparator(path[0], syntax)) {
        const bool twoSeparators = IsPathSeparator(path[1], syntax) && (path[2] == u'?' || path[2] == u'.');
        const bool twoQuestionMarks = path[1] == u'?' && path[2] == u'?';
        if (twoSeparators || twoQuestionMarks) return 3;
    }
    // A third separator rules out a server, so "\\\x" has no root name and its whole run becomes
    // the root directory. For "\\server\share" the scan ends at 8, leaving "share" in the relative
    // part.
    if (path.size() >= 3 && IsPathSeparator(path[0], syntax) && IsPathSeparator(path[1], syntax) &&
        !IsPathSeparator(path[2], syntax)) {
        std::size_t end = 2;
        while (end < path.size() && !IsPathSeparator(path[end], syntax)) ++end;
        return end;
    }
    return 0;
}

std::size_t LastSeparator(std::u16string_view text, PathSyntax syntax)
{
    // The decrement sits in the test because the index is unsigned: the body sees size - 1 down to
    // 0, and empty text skips the loop.
    for (std::size_t i = text.size(); i-- > 0;) {
        if (IsPathSeparator(text[i], syntax)) return i;
    }
    return std::u16string_view::npos;
}

template <typename Visit>
void ForEachName(std::u16string_view relative, PathSyntax syntax, Visit visit)
{
    std::size_t start = 0;
    // Runs one step past the last unit so that a final name with no separator after it is still
    // visited. The end test must come first, as it guards relative[i]. Empty names are skipped:
    // "a//b/" visits "a" and "b".
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || IsPathSeparator(relative[i], syntax)) {
            if (i > start) visit(relative.substr(start, i - start));
            start = i + 1;
        }
    }
}

}  // namespace

bool IsPathSeparator(char16_t unit, PathSyntax syntax)
{
    return unit == u'/' || (syntax == PathSyntax::Windows && unit == u'\\');
}

char16_t PreferredSeparator(PathSyntax syntax) { return syntax == PathSyntax::Windows ? u'\\' : u'/'; }

PathParts SplitPath(std::u16string_view path, PathSyntax syntax)
{
    PathParts parts;
    const std::size_t rootNameLength = syntax == PathSyntax::Windows ? WindowsRootNameLength(path) : 0;
    parts.rootName = path.substr(0, rootNameLength);
    std::size_t end = rootNameLength;
    while (end < path.size() && IsPathSeparator(path[end], syntax)) ++end;
    // Takes the whole run of separators, so the relative part never begins with one: "///a" splits
    // into "///" and "a".
    parts.rootDirectory = path.substr(rootNameLength, end - rootNameLength);
    parts.relative = path.substr(end);
    return parts;
}

std::vector<std::u16string_view> PathElements(std::u16string_view path, PathSyntax syntax)
{
    const PathParts parts = SplitPath(path, syntax);
    std::vector<std::u16string_view> elements;
    if (!parts.rootName.empty()) elements.push_back(parts.rootName);
    if (!parts.rootDirectory.empty()) elements.push_back(parts.rootDirectory);
    ForEachName(parts.relative, syntax, [&](std::u16string_view name) { elements.push_back(name); });
    return elements;
}

std::u16string LexicallyNormal(std::u16string_view path, PathSyntax syntax)
{
    const PathParts parts = SplitPath(path, syntax);
    const char16_t separator = PreferredSeparator(syntax);
    std::u16string result(parts.rootName);
    // The root name is copied unit by unit because it can hold separators itself: "//server/a"
    // becomes "\\server\a" under Windows rules.
    for (char16_t& unit : result) {
        if (IsPathSeparator(unit, syntax)) unit = separator;
    }
    if (!parts.rootDirectory.empty()) result.push_back(separator);

    std::vector<std::u16string_view> names;
    ForEachName(parts.relative, syntax, [&](std::u16string_view name) {
        if (name == u".") return;
        // A ".." cancels only a real name before it. In "a/../../b" the first one removes "a", the
        // second finds nothing to remove and stays, and the result is "../b".
        if (name == u".." && !names.empty() && names.back() != u"..") {
            names.pop_back();
            return;
        }
        names.push_back(name);
    });
    // Separators go only between names, so a trailing one is lost ("a/b/" gives "a/b"), and "a/.."
    // with no root gives empty text.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) result.push_back(separator);
        result.append(names[i]);
    }
    return result;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name, PathSyntax syntax)
{
    std::u16string result(folder);
    // An empty name adds no separator, so joining it returns the folder unchanged; an empty folder
    // returns the name alone, which keeps a relative name from turning into a rooted one.
    if (!result.empty() && !IsPathSeparator(result.back(), syntax) && !name.empty()) {
        result.push_back(PreferredSeparator(syntax));
    }
    result.append(name);
    return result;
}

bool IsAbsolutePath(std::u16string_view path, PathSyntax syntax)
{
    const PathParts parts = SplitPath(path, syntax);
    // POSIX paths have no root name, so the root directory alone decides.
    if (syntax == PathSyntax::Posix) return !parts.rootDirectory.empty();
    // A server root ("\\server") is absolute on its own; a drive needs its root directory.
    const bool driveName = parts.rootName.size() == 2 && parts.rootName[1] == u':';
    // Under Windows rules "C:\a" is absolute, but "C:a" lacks the root directory and "\a" lacks
    // the drive, so both are not.
    return !parts.rootName.empty() && (!driveName || !parts.rootDirectory.empty());
}

bool PathsEqual(std::u16string_view a, std::u16string_view b, PathSyntax syntax)
{
    return syntax == PathSyntax::Windows ? EqualIgnoringCase(a, b) : a == b;
}

std::u16string FileNamePart(std::u16string_view path, PathSyntax syntax)
{
    // Searching only the relative part keeps a root from being taken for a name: "C:\" gives empty
    // text and "C:a.md" gives "a.md". A path that ends in a separator also gives empty text.
    const std::u16string_view relative = SplitPath(path, syntax).relative;
    const std::size_t separator = LastSeparator(relative, syntax);
    return std::u16string(separator == std::u16string_view::npos ? relative : relative.substr(separator + 1));
}

std::u16string ParentFolder(std::u16string_view path, PathSyntax syntax)
{
    const PathParts parts = SplitPath(path, syntax);
    std::u16string_view relative = parts.relative;
    const std::size_t separator = LastSeparator(relative, syntax);
    relative = separator == std::u16string_view::npos ? std::u16string_view() : relative.substr(0, separator);
    while (!relative.empty() && IsPathSeparator(relative.back(), syntax)) relative.remove_suffix(1);
    // The root is copied as written and is never removed, so the parent of "/a" is "/" and the
    // parent of "/" is "/" again. A bare name such as "a" has an empty parent.
    return std::u16string(path.substr(0, parts.rootName.size() + parts.rootDirectory.size())).append(relative);
}

bool IsMarkdownPath(std::u16string_view path, PathSyntax syntax)
{
    std::u16string name = FileNamePart(path, syntax);
    // On Windows, "name:stream" names an alternate data stream of "name".
    if (syntax == PathSyntax::Windows) name = name.substr(0, name.find(u':'));
    if (name.size() <= 1 || name == u"..") return false;
    const std::size_t dot = name.rfind(u'.');
    // A dot in first place starts a name, not an extension, so a file called ".md" does not count
    // as Markdown.
    if (dot == std::u16string::npos || dot == 0) return false;

    // Only the last extension counts, with its dot kept to match the list: "a.md.txt" is refused,
    // "Notes.MD" accepted.
    std::u16string extension = name.substr(dot);
    for (char16_t& unit : extension) unit = LowerAscii(unit);
    constexpr std::array<std::u16string_view, 4> kExtensions = {u".md", u".markdown", u".mdown", u".mkd"};
    for (std::u16string_view known : kExtensions) {
        if (extension == known) return true;
    }
    return false;
}

bool IsPlainRelativePath(std::u16string_view path, PathSyntax syntax)
{
    // Any root disqualifies the path, and an empty path passes. "C:a" fails under Windows rules
    // but passes under POSIX ones, where it is an ordinary name.
    const PathParts parts = SplitPath(path, syntax);
    return parts.rootName.empty() && parts.rootDirectory.empty();
}

}  // namespace quillory

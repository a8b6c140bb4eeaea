#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/PathSyntax.h"

namespace quillory {

// A path split into its optional root name (drive, device prefix or server), its optional root
// directory (the run of separators after it) and the relative part. Views into the input.
struct PathParts {
    std::u16string_view rootName;
    std::u16string_view rootDirectory;
    std::u16string_view relative;
};

bool IsPathSeparator(char16_t unit, PathSyntax syntax);
char16_t PreferredSeparator(PathSyntax syntax);

PathParts SplitPath(std::u16string_view path, PathSyntax syntax);

// Root name, root directory (one element) and each name, in order.
std::vector<std::u16string_view> PathElements(std::u16string_view path, PathSyntax syntax);

// Separators made preferred and collapsed, "." names dropped, each name followed by ".." dropped
// together with the "..". Asks no file system.
std::u16string LexicallyNormal(std::u16string_view path, PathSyntax syntax);

// Adds one name or relative path to a folder with the syntax's separator.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name, PathSyntax syntax);

bool IsAbsolutePath(std::u16string_view path, PathSyntax syntax);

// How stored paths are compared: ordinal, and ignoring case on Windows.
bool PathsEqual(std::u16string_view a, std::u16string_view b, PathSyntax syntax);

std::u16string FileNamePart(std::u16string_view path, PathSyntax syntax = kNativePathSyntax);
std::u16string ParentFolder(std::u16string_view path, PathSyntax syntax = kNativePathSyntax);
bool IsMarkdownPath(std::u16string_view path, PathSyntax syntax = kNativePathSyntax);
bool IsPlainRelativePath(std::u16string_view path, PathSyntax syntax = kNativePathSyntax);

}  // namespace quillory

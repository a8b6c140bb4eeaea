#pragma once

namespace quillory {

// The two path syntaxes the core understands. Both are compiled and tested everywhere; a file
// system reports the one it speaks, and kNativePathSyntax is the one this build runs on.
enum class PathSyntax {
    Windows,  // both separators, drive, device and server roots, case-insensitive comparison
    Posix,    // '/' only, root '/', case-sensitive comparison
};

#ifdef _WIN32
inline constexpr PathSyntax kNativePathSyntax = PathSyntax::Windows;
#else
inline constexpr PathSyntax kNativePathSyntax = PathSyntax::Posix;
#endif

}  // namespace quillory

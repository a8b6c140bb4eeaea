#pragma once

#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace quillory::chromium {

// What a folder mapped under a host name answers: a file's bytes and type, or nothing (an empty
// 404 for the page).
struct AssetResponse {
    bool found = false;
    std::string contentType;
    std::string body;
};

// The file a URL path ("/js/main.js", query and fragment already removed) names in the folder, or
// false when it names none or would leave the folder: the path is decoded once, and neither an
// encoded separator, a ".." nor a symbolic link out of the folder is followed.
bool ResolveAssetPath(FileSystem& files, std::u16string_view folder, std::string_view urlPath, std::u16string& path);

// The content type by extension; modules are scripts too.
std::string_view AssetContentType(std::u16string_view path);

// GET only; any failure is "not found".
AssetResponse ServeAsset(FileSystem& files, std::u16string_view folder, std::string_view method,
                         std::string_view urlPath);

}  // namespace quillory::chromium

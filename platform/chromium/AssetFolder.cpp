/*
 * Answers a page's request for a file in a mapped folder. ServeAsset has ResolveAssetPath turn the
 * URL path into a file path or refuse it, then reads the file whole into memory and picks the
 * content type from its extension. The path is checked raw, then decoded, and last against the
 * folder itself. No state is kept between calls.
 */
#include "platform/chromium/AssetFolder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/CaseMapping.h"
#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "base/UrlPath.h"
#include "platform/FullPath.h"

namespace quillory::chromium {

namespace {

// The reader's largest file is a few MiB; the cap keeps the base64 body far below the channel's
// message limit.
constexpr std::uint64_t kMaxAssetBytes = 48ull * 1024 * 1024;

// The count must equal the number of rows: a spare row would hold an empty extension, which every
// path ends with, and so yield an empty type. Extensions are in lower case because the path is
// lowered before the comparison.
constexpr std::array<std::pair<std::u16string_view, std::string_view>, 21> kContentTypes = {{
    {u".html", "text/html; charset=utf-8"},
    {u".htm", "text/html; charset=utf-8"},
    {u".js", "text/javascript; charset=utf-8"},
    {u".mjs", "text/javascript; charset=utf-8"},
    {u".css", "text/css; charset=utf-8"},
    {u".json", "application/json"},
    {u".map", "application/json"},
    {u".svg", "image/svg+xml"},
    {u".png", "image/png"},
    {u".jpg", "image/jpeg"},
    {u".jpeg", "image/jpeg"},
    {u".gif", "image/gif"},
    {u".webp", "image/webp"},
    {u".ico", "image/x-icon"},
    {u".woff2", "font/woff2"},
    {u".woff", "font/woff"},
    {u".ttf", "font/ttf"},
    {u".otf", "font/otf"},
    {u".txt", "text/plain; charset=utf-8"},
    {u".wasm", "application/wasm"},
    {u".xml", "application/xml"},
}};

bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    // The size test comes first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "%2F", "%5C" and "%00" would become a separator or an end of string only after decoding, where
// no URL parser saw them; a backslash is a name character here but a separator elsewhere.
bool HasHiddenSeparator(std::string_view urlPath)
{
    if (urlPath.find('\\') != std::string_view::npos) return true;
    for (std::size_t i = urlPath.find('%'); i != std::string_view::npos; i = urlPath.find('%', i + 1)) {
        // An escape cut off by the end of the path gives a shorter piece and matches nothing here.
        // "%252F" passes too: its escape is "%25", and one decoding leaves the harmless text
        // "%2F".
        const std::string_view escape = urlPath.substr(i, 3);
        if (escape == "%2F" || escape == "%2f" || escape == "%5C" || escape == "%5c" || escape == "%00") return true;
    }
    return false;
}

bool ReadWhole(ReadableFile& file, std::string& contents)
{
    std::uint64_t size = 0;
    SystemError error = 0;
    if (!file.Size(size, error) || size > kMaxAssetBytes) return false;
    contents.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < contents.size()) {
        std::size_t got = 0;
        if (!file.Read(contents.data() + filled, contents.size() - filled, got, error)) return false;
        // The file may have shrunk since its size was taken; the resize below then drops the
        // unfilled tail. Bytes added since then are not read.
        if (got == 0) break;
        filled += got;
    }
    contents.resize(filled);
    return true;
}

}  // namespace

bool ResolveAssetPath(FileSystem& files, std::u16string_view folder, std::string_view urlPath, std::u16string& path)
{
    if (urlPath.empty() || urlPath.front() != '/' || HasHiddenSeparator(urlPath)) return false;
    const PathSyntax syntax = files.Syntax();
    std::u16string relative;
    // Without its leading slash the path is relative to the folder; "/" alone leaves nothing and
    // is refused.
    if (!DecodeUrlPath(Utf8ToWide(urlPath.substr(1)), syntax, relative) || relative.empty()) return false;
    if (relative.find(u'\0') != std::u16string::npos || !IsPlainRelativePath(relative, syntax)) return false;
    const auto elements = PathElements(relative, syntax);
    // Whole elements are compared, so "a..b" is allowed, while "js/../main.js" is refused although
    // it would stay inside.
    if (std::any_of(elements.begin(), elements.end(), [](std::u16string_view name) { return name == u".."; })) {
        return false;
    }
    std::u16string candidate = JoinPath(folder, relative, syntax);
    if (!IsWithinFolder(files, folder, candidate)) return false;
    // The caller's path is written only once every check has passed.
    path = std::move(candidate);
    return true;
}

std::string_view AssetContentType(std::u16string_view path)
{
    const std::u16string lower = LowerCase(path);
    for (const auto& [extension, type] : kContentTypes) {
        if (EndsWith(lower, extension)) return type;
    }
    return "application/octet-stream";
}

AssetResponse ServeAsset(FileSystem& files, std::u16string_view folder, std::string_view method,
                         std::string_view urlPath)
{
    AssetResponse response;
    std::u16string path;
    if (method != "GET" || folder.empty() || !ResolveAssetPath(files, folder, urlPath, path)) return response;

    FileAttributes attributes;
    SystemError error = 0;
    if (!files.GetAttributes(path, attributes, error) || attributes.isDirectory) return response;
    const std::unique_ptr<ReadableFile> file = files.OpenForReading(path, error);
    // A failed read may leave a sized or partly filled body, so a fresh response is returned
    // instead.
    if (file == nullptr || !ReadWhole(*file, response.body)) return AssetResponse();
    response.found = true;
    response.contentType = AssetContentType(path);
    return response;
}

}  // namespace quillory::chromium

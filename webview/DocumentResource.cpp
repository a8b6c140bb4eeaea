#include <memory>
#include <string>

#include "base/PathRules.h"
#include "base/UrlPath.h"
#include "platform/FullPath.h"
#include "state/QuilloryApp.h"
#include "webview/DocumentUrl.h"
#include "webview/ImageContentType.h"

namespace quillory {

namespace {

constexpr std::uint64_t kMaxImageBytes = 67'108'864;
constexpr std::u16string_view kCommonHeaders = u"X-Content-Type-Options: nosniff\r\nCache-Control: no-store";

// Every refusal looks the same to the page: a missing picture.
void Refuse(WebViewEnvironment& environment, WebResourceRequestedArgs& args)
{
    auto response = environment.CreateWebResourceResponse(nullptr, 404, u"Not Found", kCommonHeaders);
    if (response != nullptr) args.SetResponse(std::move(response));
}

}  // namespace

// A document host serves the images of its registered folder and nothing else: only GET, only
// the seven image types, only regular files up to 64 MiB whose canonical path lies in the folder
// (so neither ".." nor a link can lead out of it). The file goes to the view as an open handle,
// never read into memory here.
void QuilloryApp::ServeDocumentResource(WebResourceRequestedArgs& args)
{
    if (environment == nullptr) return;
    WebViewEnvironment& responses = *environment;
    if (args.Method() != u"GET") return Refuse(responses, args);

    std::uint32_t id = 0;
    std::u16string urlPath;
    if (!ParseDocumentUrl(args.Uri(), id, urlPath)) return Refuse(responses, args);

    FileSystem& files = instance.files;
    const PathSyntax syntax = files.Syntax();
    const DocumentFolder* registration = FindDocumentFolder(id);
    std::u16string relative;
    if (registration == nullptr || !DecodeUrlPath(urlPath, syntax, relative) || relative.empty()) {
        return Refuse(responses, args);
    }
    // Drive letters and alternate data streams both need a colon; no image path does.
    if (relative.find(u':') != std::u16string::npos) return Refuse(responses, args);

    const std::u16string path = JoinPath(registration->folder, relative, syntax);
    const std::u16string_view contentType = ImageContentType(path, syntax);
    if (!IsPlainRelativePath(relative, syntax) || contentType.empty() ||
        !IsWithinFolder(files, registration->folder, path)) {
        return Refuse(responses, args);
    }

    FileAttributes attributes;
    SystemError error = 0;
    if (!files.GetAttributes(path, attributes, error) || attributes.isDirectory || attributes.size > kMaxImageBytes) {
        return Refuse(responses, args);
    }
    std::unique_ptr<ReadableFile> file = files.OpenForReading(path, error);
    if (file == nullptr) return Refuse(responses, args);

    const std::u16string headers =
        u"Content-Type: " + std::u16string(contentType) + u"\r\n" + std::u16string(kCommonHeaders);
    auto response = responses.CreateWebResourceResponse(std::move(file), 200, u"OK", headers);
    if (response != nullptr) args.SetResponse(std::move(response));
}

}  // namespace quillory

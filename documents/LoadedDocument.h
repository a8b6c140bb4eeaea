#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DocumentBytes.h"
#include "base/HtmlBuffer.h"
#include "documents/MarkdownRendering.h"
#include "platform/FileSystem.h"

namespace quillory {

// One file read and rendered. path, folder and name are set even when loading fails.
struct LoadedDocument {
    bool ok = false;
    std::u16string path;            // normalised
    std::u16string folder;          // parent folder of path
    std::u16string name;            // file name of path
    std::u16string message;         // the failure sentence when !ok
    HtmlBuffer html;                // the rendered fragment when ok
    std::uint64_t sourceBytes = 0;  // bytes read, a byte-order mark included
    bool hasMermaid = false;
};

LoadedDocument LoadDocument(FileSystem& files, std::u16string_view path);

// LoadDocument in two halves, so that the render between them can run elsewhere. The first sets
// the paths and reads the file; when it cannot, it returns false with the message set.
bool ReadDocumentToLoad(FileSystem& files, std::u16string_view path, LoadedDocument& document, DocumentBytes& bytes);
void TakeRenderedDocument(LoadedDocument& document, RenderResult rendered);

}  // namespace quillory

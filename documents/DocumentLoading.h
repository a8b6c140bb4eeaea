#pragma once

#include <string_view>

#include "base/DocumentBytes.h"
#include "documents/MarkdownRendering.h"
#include "platform/FileSystem.h"
#include "state/LoadedDocument.h"

namespace quillory {

// Reads a file and renders it in place.
LoadedDocument LoadDocument(FileSystem& files, std::u16string_view path);

// LoadDocument in two halves, so that the render between them can run elsewhere. The first sets
// the paths and reads the file; when it cannot, it returns false with the message set.
bool ReadDocumentToLoad(FileSystem& files, std::u16string_view path, LoadedDocument& document, DocumentBytes& bytes);
void TakeRenderedDocument(LoadedDocument& document, RenderResult rendered);

}  // namespace quillory

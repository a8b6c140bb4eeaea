/*
 * Turns a path into a rendered document: the path is normalized, the file read, and its bytes
 * moved into the Markdown renderer. Both halves fill the same LoadedDocument, and a failure in
 * either leaves its sentence in `message`.
 */
#include "documents/DocumentLoading.h"

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "documents/DocumentFile.h"
#include "platform/FullPath.h"

namespace quillory {

LoadedDocument LoadDocument(FileSystem& files, std::u16string_view path)
{
    LoadedDocument document;
    DocumentBytes bytes;
    if (!ReadDocumentToLoad(files, path, document, bytes)) return document;
    TakeRenderedDocument(document, RenderMarkdown(std::move(bytes)));
    return document;
}

bool ReadDocumentToLoad(FileSystem& files, std::u16string_view path, LoadedDocument& document, DocumentBytes& bytes)
{
    const PathSyntax syntax = files.Syntax();
    // Set before the read, so a document that fails to load still carries its path, folder and
    // name.
    document.path = NormalizeFullPath(files, path);
    document.folder = ParentFolder(document.path, syntax);
    document.name = FileNamePart(document.path, syntax);

    if (!ReadDocumentFile(files, document.path, bytes, document.message)) return false;
    // Counted here because the render then takes the bytes away.
    document.sourceBytes = bytes.size();
    return true;
}

void TakeRenderedDocument(LoadedDocument& document, RenderResult rendered)
{
    if (!rendered.ok) {
        document.message = Utf8ToWide(rendered.error);
        return;
    }
    document.html = std::move(rendered.html);
    document.hasMermaid = rendered.hasMermaid;
    document.ok = true;
}

}  // namespace quillory

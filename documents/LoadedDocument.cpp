/*
 * Loads one Markdown file in a straight line, from normalised path to bytes to HTML; the first
 * step to fail returns early with ok still false.
 */
#include "documents/LoadedDocument.h"

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "documents/DocumentFile.h"
#include "documents/MarkdownRendering.h"
#include "platform/FullPath.h"

namespace quillory {

LoadedDocument LoadDocument(FileSystem& files, std::u16string_view path)
{
    LoadedDocument document;
    const PathSyntax syntax = files.Syntax();
    document.path = NormalizeFullPath(files, path);
    document.folder = ParentFolder(document.path, syntax);
    document.name = FileNamePart(document.path, syntax);

    DocumentBytes bytes;
    if (!ReadDocumentFile(files, document.path, bytes, document.message)) return document;
    // Counted before the move below hands the buffer to the renderer, so it stays set even when
    // rendering fails.
    document.sourceBytes = bytes.size();

    RenderResult rendered = RenderMarkdown(std::move(bytes));
    if (!rendered.ok) {
        // The renderer's error is UTF-8, while message holds UTF-16.
        document.message = Utf8ToWide(rendered.error);
        return document;
    }
    document.html = std::move(rendered.html);
    document.hasMermaid = rendered.hasMermaid;
    document.ok = true;
    return document;
}

}  // namespace quillory

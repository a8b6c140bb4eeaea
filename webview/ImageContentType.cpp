#include "webview/ImageContentType.h"

#include <array>
#include <string>

#include "base/CaseMapping.h"
#include "base/PathRules.h"

namespace quillory {

namespace {

struct ImageType {
    std::u16string_view extension;
    std::u16string_view contentType;
};

constexpr std::array<ImageType, 7> kImageTypes = {{
    {u".png", u"image/png"},
    {u".jpg", u"image/jpeg"},
    {u".jpeg", u"image/jpeg"},
    {u".gif", u"image/gif"},
    {u".webp", u"image/webp"},
    {u".svg", u"image/svg+xml"},
    {u".avif", u"image/avif"},
}};

}  // namespace

// The extension is the last name's part from its last dot; a name that only starts with a dot
// (".png") is a hidden file without one.
std::u16string_view ImageContentType(std::u16string_view path, PathSyntax syntax)
{
    const std::u16string name = FileNamePart(path, syntax);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0) return {};
    const std::u16string extension = LowerCase(std::u16string_view(name).substr(dot));
    for (const ImageType& type : kImageTypes) {
        if (extension == type.extension) return type.contentType;
    }
    return {};
}

}  // namespace quillory

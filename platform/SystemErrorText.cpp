/*
 * Strips line breaks and spaces from the end of the system's description, and substitutes a fixed
 * sentence when nothing remains.
 */
#include "platform/SystemErrorText.h"

namespace quillory {

std::u16string SystemErrorText(const FileSystem& files, SystemError error)
{
    std::u16string text = files.DescribeError(error);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
    if (text.empty()) return u"Windows could not describe the error.";
    return text;
}

}  // namespace quillory

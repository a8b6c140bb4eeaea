#include "platform/posix/XdgFolders.h"

#include <cstdlib>

#include "platform/posix/PathText.h"

namespace quillory::posix {

// The base-directory convention says a relative value is invalid and is to be ignored, like an
// empty one; honouring it would put the user's files under whatever folder the reader started in.
std::optional<std::u16string> XdgBaseFolder(const char* variable, std::string_view fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return WideFromPathBytes(value);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    std::string folder = home;
    if (folder.back() != '/') folder.push_back('/');
    folder.append(fallbackUnderHome);
    return WideFromPathBytes(folder);
}

}  // namespace quillory::posix

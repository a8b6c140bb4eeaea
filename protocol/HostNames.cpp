/*
 * Turns a folder id into its host name, distinct per id.
 */
#include "protocol/HostNames.h"

namespace quillory {

std::string DocumentHostName(std::uint32_t folderId)
{
    std::string name = "d";
    name += std::to_string(folderId);
    name += kDocumentHostSuffix;
    return name;
}

}  // namespace quillory

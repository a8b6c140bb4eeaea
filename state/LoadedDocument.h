#pragma once

#include <cstdint>
#include <string>

#include "base/HtmlBuffer.h"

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

}  // namespace quillory

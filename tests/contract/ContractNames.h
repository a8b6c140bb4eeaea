#pragma once

#include <string>

namespace quillory::contract {

// Names each instantiation of a suite after its traits' kName, so that a failure says which
// implementation failed: Fake/FileSystemContract/WindowsSyntax.LinksAreFollowed.
struct TraitsName {
    template <typename Traits>
    static std::string GetName(int)
    {
        return Traits::kName;
    }
};

}  // namespace quillory::contract

#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::chromium {

// The hosts a view answers for, as its user named them: hosts mapped to folders, and URL filters
// whose requests go to the user's own handlers. The view holds no host names of its own: what it
// intercepts and where each request goes are built from these.
class ViewHosts {
public:
    void MapFolder(std::u16string_view host, std::u16string_view folder);
    void AddFilter(std::u16string_view pattern);

    // The folder mapped under a host name in lower case, or null.
    [[nodiscard]] const std::u16string* FolderFor(std::string_view host) const;
    [[nodiscard]] bool IsFiltered(std::u16string_view url) const;
    // The parameters of Fetch.enable: every document (each navigation is offered to the user) and
    // every request under a mapped host or a filter.
    [[nodiscard]] std::string InterceptionParams() const;

private:
    std::map<std::string, std::u16string> folders_;  // lower-case host name -> folder
    std::vector<std::u16string> filters_;
};

}  // namespace quillory::chromium

#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillory::chromium {

// A large message on its way to the page as a file the page is given to read: the browser reads a
// file many times faster than it takes the same bytes through its command channel. The file is
// new, readable by this user alone, in the user's private runtime folder, and is removed when the
// object goes. The file holds the JSON with its characters past ASCII escaped, which the page
// decodes several times faster.
class HostMessageFile {
public:
    // Nothing when there is no private folder, the file cannot be written whole, or its path would
    // not pass unchanged through the channel.
    static std::unique_ptr<HostMessageFile> Write(std::string_view json);

    // Removes the files that processes which have ended left in the private folder (one killed
    // while the page read its message leaves a copy of the document there). Done at the start and
    // before each write.
    static void RemoveLeftFiles();

    HostMessageFile(const HostMessageFile&) = delete;
    HostMessageFile& operator=(const HostMessageFile&) = delete;
    ~HostMessageFile();

    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    explicit HostMessageFile(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

}  // namespace quillory::chromium

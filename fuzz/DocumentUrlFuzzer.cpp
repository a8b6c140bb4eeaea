// Requests to a document host, served from a real folder with links in and out of it: a picture is
// served only when the file it names, links followed, is a regular file inside the registered
// folder. The request URL is the input (UTF-8, or else UTF-16 units two bytes each).
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/TextConversion.h"
#include "fuzz/Require.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/fakes/WebViewHarness.h"
#include "webview/DocumentUrl.h"

namespace {

namespace fs = std::filesystem;
using namespace quillory;

void Write(const fs::path& path, std::string_view contents)
{
    std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// root/secret.png and root/docs-b/x.png lie outside the registered root/docs; inside it, links
// lead to pictures inside, outside (relative, absolute, through a linked folder, to a sibling whose
// name starts like the folder's) and round in a loop.
struct Tree {
    posix::PosixFileSystem files;
    posix::TemporaryFolder folder{"quillory-fuzz"};
    fs::path docs = folder.Path() / "docs";
    std::unique_ptr<testing::WebViewHarness> harness;

    Tree()
    {
        const fs::path root = folder.Path();
        fs::create_directories(docs / "img" / "sub");
        fs::create_directories(docs / "dir.png");
        fs::create_directories(root / "docs-b");
        Write(root / "secret.png", "secret");
        Write(root / "docs-b" / "x.png", "sibling");
        Write(docs / "img" / "a.png", "png");
        Write(docs / "img" / "sub" / "b.gif", "gif");
        Write(docs / "c d.JPG", "jpg");
        Write(docs / "notes.txt", "text");
        fs::create_symlink("img/a.png", docs / "in.png");
        fs::create_symlink("../secret.png", docs / "out.png");
        fs::create_symlink(root / "secret.png", docs / "abs.png");
        fs::create_symlink("..", docs / "up");
        fs::create_symlink("../../../secret.png", docs / "img" / "sub" / "deep.png");
        fs::create_symlink("../docs-b/x.png", docs / "prefix.png");
        fs::create_symlink("loop.png", docs / "loop.png");
        fs::create_symlink("img", docs / "imglink");
        ::mkfifo((docs / "pipe.png").c_str(), 0600);

        harness = std::make_unique<testing::WebViewHarness>(files, posix::WideFromPathBytes(root.string()));
        harness->Start();
        harness->app.documentFolders = {{posix::WideFromPathBytes(docs.string()), 3, 1}};
    }
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What the URL names, found without the program's parser: the file it would be, after links,
// when the URL is under the folder's host; empty otherwise.
std::string ServedFileOf(std::string url)
{
    constexpr std::string_view host = "https://d3.docs.quillory.invalid/";
    if (url.size() < host.size()) return {};
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (url[i] >= 'A' && url[i] <= 'Z') url[i] = static_cast<char>(url[i] - 'A' + 'a');
    }
    if (!url.starts_with(host)) return {};
    url = url.substr(host.size());
    url = url.substr(0, url.find_first_of("?#"));
    std::string decoded;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            decoded += url[i];
            continue;
        }
        if (i + 2 >= url.size() || HexValue(url[i + 1]) < 0 || HexValue(url[i + 2]) < 0) return {};
        decoded += static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
        i += 2;
    }
    return decoded;
}

bool IsRegularFileInside(const fs::path& docs, const std::string& relative)
{
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    char resolved[PATH_MAX];
    if (::realpath((docs.string() + "/" + relative).c_str(), resolved) == nullptr) return false;
    struct stat status {};
    if (::stat(resolved, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return std::string_view(resolved).starts_with(docs.string() + "/");
}

std::u16string UrlOf(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string url = Utf8ToWide(bytes);
    if (!url.empty() || size == 0) return url;
    for (std::size_t i = 0; i + 1 < size; i += 2) url.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    const std::u16string url = UrlOf(data, size);

    // The parser's own promises: the path is the rest of the URL up to a query or fragment.
    std::uint32_t id = 0;
    std::u16string path;
    if (ParseDocumentUrl(url, id, path)) {
        QUILLORY_REQUIRE(id != 0 && id < 1'000'000'000);
        QUILLORY_REQUIRE(path.find_first_of(u"?#") == std::u16string::npos && url.find(path) != std::u16string::npos);
    }

    const auto response = std::static_pointer_cast<testing::FakeWebResourceResponse>(
        tree.harness->View().RaiseWebResourceRequested(url, u"GET"));
    QUILLORY_REQUIRE(response != nullptr);
    QUILLORY_REQUIRE(response->status == 200 || response->status == 404);
    if (response->status == 200) {
        QUILLORY_REQUIRE(response->body != nullptr);
        QUILLORY_REQUIRE(IsRegularFileInside(tree.docs, ServedFileOf(WideToUtf8(url))));
    }
    return 0;
}

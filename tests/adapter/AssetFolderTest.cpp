#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/chromium/AssetFolder.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"

namespace quillory::chromium {
namespace {

namespace fs = std::filesystem;

// An assets folder with files to serve and ways out of it:
//   root/secret.txt, root/assets-other/x.js          outside
//   root/assets/reader.html, js/main.mjs, fonts/a.woff2, "sp ace.css", "é.svg", folder/
//   root/assets/in-link.js -> js/main.mjs            served
//   root/assets/out-link.txt -> ../secret.txt        a way out
//   root/assets/pipe.js                              a FIFO
class AssetFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        assets_ = root_ / "assets";
        fs::create_directories(assets_ / "js");
        fs::create_directories(assets_ / "fonts");
        fs::create_directories(assets_ / "folder");
        fs::create_directories(root_ / "assets-other");
        Write(root_ / "secret.txt", "secret");
        Write(root_ / "assets-other" / "x.js", "sibling");
        Write(assets_ / "reader.html", "<!doctype html>");
        Write(assets_ / "js" / "main.mjs", "export {};");
        Write(assets_ / "fonts" / "a.woff2", "wOF2");
        Write(assets_ / "sp ace.css", "body{}");
        Write(assets_ / "\xC3\xA9.svg", "<svg/>");
        fs::create_symlink("js/main.mjs", assets_ / "in-link.js");
        fs::create_symlink("../secret.txt", assets_ / "out-link.txt");
        ASSERT_EQ(::mkfifo((assets_ / "pipe.js").c_str(), 0600), 0);
    }

    static void Write(const fs::path& path, std::string_view contents)
    {
        std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

    AssetResponse Serve(std::string_view path, std::string_view method = "GET")
    {
        return ServeAsset(files_, posix::WideFromPathBytes(assets_.string()), method, path);
    }

    posix::PosixFileSystem files_;
    posix::TemporaryFolder folder_{"quillory-assets"};
    const fs::path root_ = folder_.Path();
    fs::path assets_;
};

TEST_F(AssetFolderTest, ServesFilesOfTheFolderWithTheirTypes)
{
    struct Case {
        const char* path;
        const char* body;
        const char* type;
    };
    const Case cases[] = {
        {"/reader.html", "<!doctype html>", "text/html; charset=utf-8"},
        {"/js/main.mjs", "export {};", "text/javascript; charset=utf-8"},
        {"/fonts/a.woff2", "wOF2", "font/woff2"},
        {"/sp%20ace.css", "body{}", "text/css; charset=utf-8"},
        {"/%C3%A9.svg", "<svg/>", "image/svg+xml"},
        {"/in-link.js", "export {};", "text/javascript; charset=utf-8"},
        {"/js/./main.mjs", "export {};", "text/javascript; charset=utf-8"},
    };
    for (const Case& c : cases) {
        const AssetResponse response = Serve(c.path);
        EXPECT_TRUE(response.found) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
        EXPECT_EQ(response.contentType, c.type) << c.path;
    }
}

TEST_F(AssetFolderTest, RefusesEveryWayOutAndEverythingThatIsNotAFile)
{
    const char* refused[] = {
        "/../secret.txt",        // a parent step
        "/js/../../secret.txt",  // deeper
        "/%2E%2E/secret.txt",    // the step encoded
        "/..%2Fsecret.txt",      // an encoded separator
        "/..%2fsecret.txt",      //
        "/js%5C..%5C..%5Csecret.txt",
        "/..\\secret.txt",         // a backslash
        "/reader.html%00.png",     // an encoded end of string
        "/out-link.txt",           // a link out
        "/../assets-other/x.js",   // a sibling whose name begins like the folder
        "/%252E%252E/secret.txt",  // decoded once only: "%2E%2E" is a name, and missing
        "/missing.js",             //
        "/folder",                 // a folder
        "/folder/",                //
        "/",                       // the folder itself
        "",                        // no path at all
        "js/main.mjs",             // not absolute
        "//etc/passwd",            // a root inside the path
        "/pipe.js",                // a FIFO would block
        "/%ZZ.js",                 // a bad escape
        "/%FF.js",                 // not UTF-8
    };
    for (const char* path : refused) {
        const AssetResponse response = Serve(path);
        EXPECT_FALSE(response.found) << path;
        EXPECT_TRUE(response.body.empty()) << path;
    }
}

TEST_F(AssetFolderTest, OnlyGetIsServed)
{
    EXPECT_TRUE(Serve("/reader.html", "GET").found);
    EXPECT_FALSE(Serve("/reader.html", "POST").found);
    EXPECT_FALSE(Serve("/reader.html", "get").found);
    EXPECT_FALSE(Serve("/reader.html", "HEAD").found);
}

TEST(AssetContentType, KnownExtensionsInAnyCaseAndAFallback)
{
    EXPECT_EQ(AssetContentType(u"/a/B.JS"), "text/javascript; charset=utf-8");
    EXPECT_EQ(AssetContentType(u"/a/k.json"), "application/json");
    EXPECT_EQ(AssetContentType(u"/a/p.PNG"), "image/png");
    EXPECT_EQ(AssetContentType(u"/a/x.js.map"), "application/json");
    EXPECT_EQ(AssetContentType(u"/a/noext"), "application/octet-stream");
    EXPECT_EQ(AssetContentType(u"/a/html"), "application/octet-stream");
}

}  // namespace
}  // namespace quillory::chromium

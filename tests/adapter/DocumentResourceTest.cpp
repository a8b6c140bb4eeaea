/*
 * Asks for a document folder's files by web address, with real files on disk and a fake web view
 * in front, and checks what is served and what is refused. SetUp builds the folder tree, starts
 * the app in the harness and registers the folder under the number that appears in the host name.
 * Request then raises the web view's event and returns the app's response, whose status, headers
 * and body the tests compare. The later tests cover how long a host stays registered and the
 * folders made at startup.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/TextConversion.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"
#include "tests/fakes/WebViewHarness.h"

namespace quillory::posix {
namespace {

namespace fs = std::filesystem;
using testing::FakeWebResourceResponse;
using testing::WebViewHarness;

// 64 × 1024 × 1024 bytes, and inclusive: a file of exactly this size is served.
constexpr std::uint64_t kLimit = 67'108'864;
constexpr char kHost[] = "https://d3.docs.quillory.invalid/";

std::u16string Wide(const fs::path& path) { return WideFromPathBytes(path.string()); }

// A registered document folder with images, look-alikes and ways out, in a fresh temporary folder:
//   root/secret.png, root/other/x.png                  outside the registered folder
//   root/docs/img/a.PNG, inside-link.png -> img/a.PNG  served
//   root/docs/outside-link.png -> ../secret.png        a way out
//   root/docs/exact.png, over.png                      64 MiB and one byte more, sparse
class DocumentResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs_ = root_ / "docs";
        fs::create_directories(docs_ / "img");
        // A folder with an image's name: the ending alone must not be enough to be served.
        fs::create_directories(docs_ / "x.png");
        fs::create_directories(root_ / "other");
        Write(root_ / "secret.png", "secret");
        Write(root_ / "other" / "x.png", "sibling");
        Write(docs_ / "img" / "a.PNG", "png bytes");
        // This file really exists, so the 404 for it comes from the colon in its name and not from
        // a missing file.
        Write(docs_ / "a:b.png", "colon");
        Write(docs_ / "notes.txt", "text");
        Write(docs_ / "readme.md", "# md");
        Write(docs_ / "noext", "none");
        // A relative link target is resolved from the folder that holds the link, here docs, so
        // this one stays inside and the next one leads out.
        fs::create_symlink("img/a.PNG", docs_ / "inside-link.png");
        fs::create_symlink("../secret.png", docs_ / "outside-link.png");
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // plain open would hang the request.
        ASSERT_EQ(::mkfifo((docs_ / "pipe.png").c_str(), 0600), 0);
        Write(docs_ / "exact.png", "");
        fs::resize_file(docs_ / "exact.png", kLimit);
        Write(docs_ / "over.png", "");
        fs::resize_file(docs_ / "over.png", kLimit + 1);

        h_ = std::make_unique<WebViewHarness>(files_, Wide(root_));
        h_->Start();
        // Registered by hand so that the number is the 3 in kHost; AcquireDocumentFolder would
        // choose its own.
        h_->app.documentFolders = {{Wide(docs_), 3, 1}};
    }

    static void Write(const fs::path& path, std::string_view contents)
    {
        std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

    // The cast is unchecked and relies on the fake web view handing out its own response type.
    std::shared_ptr<FakeWebResourceResponse> Request(const std::string& url, std::u16string method = u"GET")
    {
        return std::static_pointer_cast<FakeWebResourceResponse>(
            h_->View().RaiseWebResourceRequested(Utf8ToWide(url), std::move(method)));
    }

    static std::string ReadAll(ReadableFile& file)
    {
        // A failed read ends the loop just as the end of the file does, so a caller has to compare
        // the contents to notice it.
        std::string contents;
        char buffer[256];
        std::size_t got = 0;
        SystemError error = 0;
        while (file.Read(buffer, sizeof buffer, got, error) && got > 0) contents.append(buffer, got);
        return contents;
    }

    PosixFileSystem files_;
    TemporaryFolder folder_{"quillory-resource"};
    // Must follow folder_, which it is initialised from. The harness comes last so that it is
    // destroyed before the file system it was given and before the temporary folder.
    const fs::path root_ = folder_.Path();
    fs::path docs_;
    std::unique_ptr<WebViewHarness> h_;
};

TEST_F(DocumentResource, ServesImagesOfTheFolderAndRefusesEverythingElse)
{
    struct Case {
        std::string url;
        std::u16string method;
        int status;
        // Compared only when the status is 200.
        std::u16string contentType;
    };
    // Scheme and host match in any case, but the folder's number has one accepted spelling:
    // leading zeros are refused, as are zero itself and an explicit port. Number 4 is well formed
    // but not registered. The method must be exactly GET, so lower case is refused too.
    const std::string host = kHost;
    // Escapes are decoded before the path is judged: %61 is "a" and finds the image, while %2F and
    // %2E become the slashes and dots of a way out. The case that starts with %2F drops the first
    // slash of the real path because the escape supplies it, giving the absolute path of an
    // existing file. %zz is not hexadecimal, %FF is not valid UTF-8 and %00 is a NUL.
    const Case cases[] = {
        {host + "img/a.PNG?v=2", u"GET", 200, u"image/png"},
        {"HTTPS://D3.DOCS.QUILLORY.INVALID/img/a.PNG#x", u"GET", 200, u"image/png"},
        {host + "img/%61.PNG", u"GET", 200, u"image/png"},
        {host + "inside-link.png", u"GET", 200, u"image/png"},
        {host + "exact.png", u"GET", 200, u"image/png"},
        {host + "img/a.PNG", u"POST", 404, u""},
        {host + "img/a.PNG", u"get", 404, u""},
        {host + "img/a.PNG", u"HEAD", 404, u""},
        {"https://d0.docs.quillory.invalid/img/a.PNG", u"GET", 404, u""},
        {"https://d03.docs.quillory.invalid/img/a.PNG", u"GET", 404, u""},
        {"https://d0000000003.docs.quillory.invalid/img/a.PNG", u"GET", 404, u""},
        {"https://d3.docs.quillory.invalid:443/img/a.PNG", u"GET", 404, u""},
        {"https://d4.docs.quillory.invalid/img/a.PNG", u"GET", 404, u""},
        {host + "..%2Fother/x.png", u"GET", 404, u""},
        {host + "img/..%2F..%2Fsecret.png", u"GET", 404, u""},
        {host + "%2E%2E/secret.png", u"GET", 404, u""},
        {host + "%2F" + (root_ / "secret.png").string().substr(1), u"GET", 404, u""},
        {host + "img/%zz.png", u"GET", 404, u""},
        {host + "img/%FF.png", u"GET", 404, u""},
        {host + "img/%00a.PNG", u"GET", 404, u""},
        {host + "C:/img/a.PNG", u"GET", 404, u""},
        {host + "a%3Ab.png", u"GET", 404, u""},
        {host + "img/a.PNG:stream", u"GET", 404, u""},
        {host + "outside-link.png", u"GET", 404, u""},
        {host + "notes.txt", u"GET", 404, u""},
        {host + "readme.md", u"GET", 404, u""},
        {host + "noext", u"GET", 404, u""},
        {host + "x.png", u"GET", 404, u""},
        {host + "pipe.png", u"GET", 404, u""},
        {host + "missing.png", u"GET", 404, u""},
        {host + "over.png", u"GET", 404, u""},
        {host, u"GET", 404, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + WideToUtf8(c.method));
        const auto response = Request(c.url, c.method);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(response->reason, u"OK");
            EXPECT_EQ(response->headers, u"Content-Type: " + c.contentType +
                                             u"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store");
            EXPECT_NE(response->body, nullptr);
        } else {
            // Each refusal gets the same answer, so a page cannot tell a forbidden file from a
            // missing one.
            EXPECT_EQ(response->reason, u"Not Found");
            EXPECT_EQ(response->headers, u"X-Content-Type-Options: nosniff\r\nCache-Control: no-store");
            EXPECT_EQ(response->body, nullptr);
        }
    }
}

// The body is the open file itself: it stays readable after the file is renamed away, and a file
// at the size limit is handed over without being read.
TEST_F(DocumentResource, TheBodyIsTheOpenFile)
{
    const auto small = Request(std::string(kHost) + "img/a.PNG");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small->body, nullptr);
    // The response was made before the rename, so opening the file by its old path now would fail;
    // only a file already open can still give the bytes.
    fs::rename(docs_ / "img" / "a.PNG", root_ / "moved.png");
    EXPECT_EQ(ReadAll(*small->body), "png bytes");

    const auto large = Request(std::string(kHost) + "exact.png");
    ASSERT_NE(large, nullptr);
    ASSERT_NE(large->body, nullptr);
    std::uint64_t size = 0;
    SystemError error = 0;
    ASSERT_TRUE(large->body->Size(size, error));
    EXPECT_EQ(size, kLimit);
}

TEST_F(DocumentResource, AHostAnswersWhileAnyTabHoldsItsFolder)
{
    // Removes the entry made in SetUp, so that the folder is registered by the tabs alone.
    h_->app.documentFolders.clear();
    DocumentTab first;
    first.folder = Wide(docs_);
    // Copied before either tab acquires the folder, so the equal ids below come from the app and
    // not from the copy.
    DocumentTab second = first;
    h_->app.AcquireDocumentFolder(first);
    h_->app.AcquireDocumentFolder(second);
    ASSERT_EQ(first.folderId, second.folderId);
    const std::string url = "https://d" + std::to_string(first.folderId) + ".docs.quillory.invalid/img/a.PNG";

    h_->app.ReleaseDocumentFolder(first);
    EXPECT_EQ(Request(url)->status, 200);
    // The first release left one holder and the host kept answering; this one leaves none, so the
    // same address is now refused.
    h_->app.ReleaseDocumentFolder(second);
    EXPECT_EQ(Request(url)->status, 404);
}

TEST_F(DocumentResource, TheUserDataFolderIsCreatedWithItsParents)
{
    // SetUp makes neither of these folders itself; they appear while the harness starts the app.
    EXPECT_TRUE(fs::is_directory(root_ / "Quillory" / "WebView2"));
    EXPECT_EQ(h_->fakes.webViewRuntime.userDataFolder, Wide(root_ / "Quillory" / "WebView2"));

    SystemError error = 0;
    Write(root_ / "file", "x");
    // A regular file stands where a parent folder is needed, hence ENOTDIR. A file at the very
    // path asked for is a failure as well, while a folder that already exists counts as success.
    EXPECT_FALSE(files_.CreateFolders(Wide(root_ / "file" / "below"), error));
    EXPECT_EQ(error, static_cast<SystemError>(ENOTDIR));
    EXPECT_FALSE(files_.CreateFolders(Wide(root_ / "file"), error));
    EXPECT_TRUE(files_.CreateFolders(Wide(root_ / "Quillory"), error));
}

}  // namespace
}  // namespace quillory::posix

/*
 * Checks the way from a requested image URL to its response, first in parts and then as a whole.
 * ParseDocumentUrl splits the URL into a document number and a still escaped path, DecodeUrlPath
 * turns that path into one of the chosen syntax, and ImageContentType picks the type by extension.
 * The fixture then raises requests on a fake web view, where the number has to match an entry in
 * documentFolders. The outcome is the open file, an empty 404, or no response at all when there is
 * no environment.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/TextConversion.h"
#include "base/UrlPath.h"
#include "tests/fakes/WebViewHarness.h"
#include "webview/DocumentUrl.h"
#include "webview/ImageContentType.h"

namespace quillory {
namespace {

using testing::FakeWebResourceResponse;
using testing::WebViewHarness;

TEST(ParseDocumentUrl, AcceptsOnlyLabelsThatDocumentHostNameWrites)
{
    struct Case {
        std::u16string url;
        std::optional<std::uint32_t> id;
        std::u16string path;
    };
    // The number has one to nine digits and no leading zero, so it fits 32 bits: 999999999 is
    // accepted, while 1234567890, 0 and 012 are refused. Scheme and host ignore letter case, but a
    // port or a missing slash after the host is refused. The path loses its query and fragment and
    // keeps its escapes, as in a%20b.png.
    const Case cases[] = {
        {u"https://d12.docs.quillory.invalid/img/a.PNG?v=2", 12, u"img/a.PNG"},
        {u"HTTPS://D7.DOCS.Quillory.Invalid/a%20b.png#frag", 7, u"a%20b.png"},
        {u"https://d1.docs.quillory.invalid/", 1, u""},
        {u"https://d1.docs.quillory.invalid/?x", 1, u""},
        {u"https://d999999999.docs.quillory.invalid/a.png", 999'999'999, u"a.png"},
        {u"https://d1234567890.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"https://d0.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"https://d012.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"https://d.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"https://d1.docs.quillory.invalid:443/a.png", std::nullopt, u""},
        {u"https://d1.docs.quillory.invalid", std::nullopt, u""},
        {u"https://d1.docs.quillory.invalid.example/a.png", std::nullopt, u""},
        {u"https://d1x.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"http://d1.docs.quillory.invalid/a.png", std::nullopt, u""},
        {u"https://app.quillory.invalid/reader.html", std::nullopt, u""},
        {u"https://d", std::nullopt, u""},
        {u"", std::nullopt, u""},
    };
    for (const Case& c : cases) {
        std::uint32_t id = 0;
        std::u16string path;
        const bool ok = ParseDocumentUrl(c.url, id, path);
        EXPECT_EQ(ok, c.id.has_value()) << WideToUtf8(c.url);
        if (ok && c.id) {
            EXPECT_EQ(id, *c.id) << WideToUtf8(c.url);
            EXPECT_EQ(path, c.path) << WideToUtf8(c.url);
        }
    }
}

TEST(DecodeUrlPath, DecodesUtf8EscapesAndUsesTheSyntaxSeparator)
{
    struct Case {
        std::u16string path;
        PathSyntax syntax;
        std::optional<std::u16string> decoded;
    };
    // A percent sign with fewer than two characters after it stays as text, as in 100% and x%4,
    // while two that are not hex digits fail the whole path, as in a%2.png. On Windows both / and
    // %2F become a backslash. Dot-dot segments are decoded and not refused, so success does not
    // mean that the path stays inside a folder.
    const Case cases[] = {
        {u"img/a%20b.png", PathSyntax::Windows, u"img\\a b.png"},
        {u"img/a%20b.png", PathSyntax::Posix, u"img/a b.png"},
        {u"..%2Fother/x.png", PathSyntax::Windows, u"..\\other\\x.png"},
        {u"%2E%2E/x.png", PathSyntax::Posix, u"../x.png"},
        {u"caf%C3%A9.png", PathSyntax::Posix, u"caf\u00e9.png"},
        {u"caf%c3%a9.png", PathSyntax::Posix, u"caf\u00e9.png"},
        {u"\u00e9t\u00e9.png", PathSyntax::Posix, u"\u00e9t\u00e9.png"},
        {u"a+b.png", PathSyntax::Posix, u"a+b.png"},
        {u"100%", PathSyntax::Posix, u"100%"},
        {u"x%4", PathSyntax::Posix, u"x%4"},
        {u"", PathSyntax::Windows, u""},
        {u"a%2.png", PathSyntax::Posix, std::nullopt},
        {u"a%zz.png", PathSyntax::Posix, std::nullopt},
        {u"a%FF.png", PathSyntax::Posix, std::nullopt},       // not UTF-8
        {u"a%C3.png", PathSyntax::Posix, std::nullopt},       // a truncated sequence
        {u"%ED%A0%80.png", PathSyntax::Posix, std::nullopt},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        // Starts with text so that the empty path, which succeeds, has to overwrite it.
        std::u16string decoded = u"unchanged";
        const bool ok = DecodeUrlPath(c.path, c.syntax, decoded);
        EXPECT_EQ(ok, c.decoded.has_value()) << WideToUtf8(c.path);
        // After a failure the output is not checked, so callers cannot count on its content.
        if (ok && c.decoded) {
            EXPECT_EQ(decoded, *c.decoded) << WideToUtf8(c.path);
        }
    }
}

TEST(ImageContentType, SevenImageTypesByExtensionInAnyCase)
{
    struct Case {
        std::u16string path;
        PathSyntax syntax;
        std::u16string_view type;
    };
    // An empty type means that the file is not an accepted image. The last dot of the file name
    // decides, and it cannot be the first character: .png has no type, while ..png has a dot
    // before its extension and is a PNG. A dot in a folder name does not count, and neither does
    // an extension followed by a space.
    const Case cases[] = {
        {u"C:\\d\\a.png", PathSyntax::Windows, u"image/png"},
        {u"C:\\d\\a.JPG", PathSyntax::Windows, u"image/jpeg"},
        {u"/d/a.JpEg", PathSyntax::Posix, u"image/jpeg"},
        {u"/d/a.gif", PathSyntax::Posix, u"image/gif"},
        {u"/d/a.webp", PathSyntax::Posix, u"image/webp"},
        {u"/d/a.svg", PathSyntax::Posix, u"image/svg+xml"},
        {u"/d/a.avif", PathSyntax::Posix, u"image/avif"},
        {u"/d/a.tar.png", PathSyntax::Posix, u"image/png"},
        {u"/d/..png", PathSyntax::Posix, u"image/png"},
        {u"/d/.png", PathSyntax::Posix, u""},
        {u"/d/a.png.md", PathSyntax::Posix, u""},
        {u"/d/a.txt", PathSyntax::Posix, u""},
        {u"/d/png", PathSyntax::Posix, u""},
        {u"/d.png/a", PathSyntax::Posix, u""},
        {u"/d/a.png ", PathSyntax::Posix, u""},
        {u"C:\\d.png\\a", PathSyntax::Windows, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageContentType(c.path, c.syntax), c.type) << WideToUtf8(c.path);
}

// The Windows syntax on the fake file system; the hostile table runs against the real one in the
// adapter tests.
class ServeDocumentResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.fakes.files.AddFile(u"C:\\Docs\\img\\a.PNG", "png bytes");
        // This file exists outside the document folder, so a 404 for it comes from the path rules
        // and not from a missing file.
        h.fakes.files.AddFile(u"C:\\Secret.png", "secret");
        h.Start();
        // The 4 is the number in the host name d4; no entry has 5, which the refusal test relies
        // on.
        h.app.documentFolders = {{u"C:\\Docs", 4, 1}};
    }

    std::shared_ptr<FakeWebResourceResponse> Request(std::u16string url, std::u16string method = u"GET")
    {
        // The cast is unchecked and relies on the fake environment making each response. A null
        // result stays null, so tests check for it before reading fields.
        return std::static_pointer_cast<FakeWebResourceResponse>(
            h.View().RaiseWebResourceRequested(std::move(url), std::move(method)));
    }

    WebViewHarness h;
};

TEST_F(ServeDocumentResource, ServesTheImageAsAnOpenFileWithItsHeaders)
{
    const auto response = Request(u"https://d4.docs.quillory.invalid/img/a.PNG?v=2");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, u"OK");
    EXPECT_EQ(response->headers,
              u"Content-Type: image/png\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store");
    ASSERT_NE(response->body, nullptr);
    char buffer[32] = {};
    std::size_t got = 0;
    SystemError error = 0;
    ASSERT_TRUE(response->body->Read(buffer, sizeof buffer, got, error));
    // The length is passed because Read reports a count; the 9 bytes fill only part of the buffer.
    EXPECT_EQ(std::string(buffer, got), "png bytes");
}

TEST_F(ServeDocumentResource, RefusalsAreAnEmpty404)
{
    // Decoded, these would name a drive path, a stream of an existing image, a path from the drive
    // root, a parent folder and a network share. For example, ..%5CSecret.png becomes
    // ..\Secret.png, which from C:\Docs leads to C:\Secret.png. The last URL has a good path but
    // an unknown number.
    const std::u16string refused[] = {
        u"https://d4.docs.quillory.invalid/C:/Secret.png",
        u"https://d4.docs.quillory.invalid/C:%5CSecret.png",
        u"https://d4.docs.quillory.invalid/img/a.PNG:stream",
        u"https://d4.docs.quillory.invalid/%5CSecret.png",
        u"https://d4.docs.quillory.invalid/..%5CSecret.png",
        u"https://d4.docs.quillory.invalid/%2F%2Fserver/share/a.png",
        u"https://d5.docs.quillory.invalid/img/a.PNG",
    };
    for (const std::u16string& url : refused) {
        const auto response = Request(url);
        ASSERT_NE(response, nullptr) << WideToUtf8(url);
        EXPECT_EQ(response->status, 404) << WideToUtf8(url);
        EXPECT_EQ(response->reason, u"Not Found");
        // With no body there is no Content-Type, but the other two headers are the same as on
        // success.
        EXPECT_EQ(response->headers, u"X-Content-Type-Options: nosniff\r\nCache-Control: no-store");
        EXPECT_EQ(response->body, nullptr);
    }
}

TEST_F(ServeDocumentResource, NoEnvironmentLeavesTheRequestUnanswered)
{
    // Without the environment the result is null rather than a 404, so callers have to expect
    // both.
    h.app.environment.reset();
    EXPECT_EQ(Request(u"https://d4.docs.quillory.invalid/img/a.PNG"), nullptr);
}

}  // namespace
}  // namespace quillory

/*
 * Checks reading, path normalising and document loading against the real file system, within a
 * temporary folder that the fixture makes for each test. Paths are built as bytes, turned to
 * UTF-16 by Wide and handed over together with files_; messages come back as UTF-8, so that they
 * can be compared with plain literals.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/TextConversion.h"
#include "documents/DocumentFile.h"
#include "documents/DocumentLoading.h"
#include "platform/FullPath.h"
#include "platform/SystemErrorText.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"

namespace quillory::posix {
namespace {

namespace fs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
protected:
    // Takes a name relative to root_ and returns the full path. Any subfolder in the name must
    // exist already, since opening a stream creates no folders.
    fs::path Write(const std::string& name, std::string_view contents)
    {
        const fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
        return path;
    }

    static std::u16string Wide(const fs::path& path) { return WideFromPathBytes(path.string()); }

    struct ReadOutcome {
        bool ok;
        std::size_t size;
        std::string message;
    };
    // Keeps only the number of bytes read, not the bytes, as the tests that use it look at
    // success, size and message.
    ReadOutcome Read(const fs::path& path)
    {
        DocumentBytes bytes;
        std::u16string message;
        const bool ok = ReadDocumentFile(files_, Wide(path), bytes, message);
        return {ok, bytes.size(), WideToUtf8(message)};
    }

    PosixFileSystem files_;
    TemporaryFolder folder_{"quillory-fs"};
    // Initialised from folder_, so it must stay declared after it.
    const fs::path root_ = folder_.Path();
};

TEST_F(PosixFileSystemTest, ReadsUpToExactlyTheLimit)
{
    const fs::path exact = root_ / "exact.md";
    const fs::path over = root_ / "over.md";
    // resize_file works only on a file that exists, so both are first created empty.
    std::ofstream(exact).close();
    std::ofstream(over).close();
    fs::resize_file(exact, MaxDocumentBytes);  // sparse: no 32 MiB written to disk
    fs::resize_file(over, MaxDocumentBytes + 1);

    const ReadOutcome atLimit = Read(exact);
    EXPECT_TRUE(atLimit.ok);
    EXPECT_EQ(atLimit.size, MaxDocumentBytes);
    const ReadOutcome overLimit = Read(over);
    EXPECT_FALSE(overLimit.ok);
    EXPECT_EQ(overLimit.message,
              "This file is larger than Quillory's 32 MB safety limit. Open it in an editor if "
              "you need to inspect the raw text.");
}

TEST_F(PosixFileSystemTest, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait for ever
    // and hang the test.
    const fs::path fifo = root_ / "pipe.md";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socketPath = root_ / "socket.md";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field is copied into a zeroed structure, so the path stays
    // zero-terminated.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // It is bind that creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::string refused =
        "Quillory could not read this file. It is a pipe, socket or device, not a regular file.";
    EXPECT_EQ(Read(fifo).message, refused);
    // This device never reaches an end, so it has to be refused by its kind, not by reading until
    // the data stops.
    EXPECT_EQ(Read("/dev/zero").message, refused);
    // A socket cannot even be opened: the system's own sentence follows the prefix.
    EXPECT_EQ(Read(socketPath).message, "Quillory could not read this file. No such device or address.");
    ::close(sock);
}

TEST_F(PosixFileSystemTest, MissingFoldersAndUnreadableFiles)
{
    // The folder's name ends like a document's, so the message must come from what the path is,
    // not from its ending.
    fs::create_directory(root_ / "folder.md");
    EXPECT_EQ(Read(root_ / "none.md").message, "Quillory could not find this file.");
    EXPECT_EQ(Read(root_ / "none" / "x.md").message, "Quillory could not find this file.");
    EXPECT_EQ(Read(root_ / "folder.md").message, "That path is a folder, not a Markdown file.");

    const fs::path locked = Write("locked.md", "secret");
    fs::permissions(locked, fs::perms::none);
    if (::geteuid() != 0) {  // root reads it anyway
        EXPECT_EQ(Read(locked).message, "Quillory could not read this file. Permission denied.");
    }
    // The system's sentence gains a closing full stop.
    EXPECT_EQ(WideToUtf8(SystemErrorText(files_, ENOENT)), "No such file or directory.");
}

TEST_F(PosixFileSystemTest, NormalisesThroughLinksAndKeepsMissingTails)
{
    fs::create_directories(root_ / "real" / "sub");
    Write("real/sub/a.md", "# A\n");
    fs::create_directory_symlink(root_ / "real", root_ / "link");

    EXPECT_EQ(NormalizeFullPath(files_, Wide(root_ / "link" / "sub" / ".." / "sub" / "a.md")),
              Wide(root_ / "real" / "sub" / "a.md"));
    // "new" does not exist, so the file system cannot resolve it: ".." cancels it by name, link
    // becomes real, and the missing b.md is kept as the tail.
    EXPECT_EQ(NormalizeFullPath(files_, Wide(root_ / "link" / "new" / ".." / "b.md")), Wide(root_ / "real" / "b.md"));
    // The only a.md lies in real/sub, so A.md is missing here and keeps its spelling.
    EXPECT_EQ(NormalizeFullPath(files_, Wide(root_ / "link" / "A.md")), Wide(root_ / "real" / "A.md"));

    const fs::path outside = root_ / "outside";
    fs::create_directory(outside);
    Write("outside/secret.png", "png");
    fs::create_symlink(outside / "secret.png", root_ / "real" / "escape.png");
    EXPECT_TRUE(IsWithinFolder(files_, Wide(root_ / "link"), Wide(root_ / "real" / "sub" / "a.md")));
    // By name the picture lies in real, but its link leads to outside, and the target decides.
    EXPECT_FALSE(IsWithinFolder(files_, Wide(root_ / "real"), Wide(root_ / "real" / "escape.png")));
    // "re" is a prefix of "real" as text but not a folder above it, so comparing bare strings
    // would wrongly accept this.
    EXPECT_FALSE(IsWithinFolder(files_, Wide(root_ / "re"), Wide(root_ / "real" / "sub" / "a.md")));
}

TEST_F(PosixFileSystemTest, LoadsFilesWhoseNamesAreNotUtf8)
{
    // The name holds a lone byte E9, which is not UTF-8, while the contents spell the same letter
    // correctly as C3 A9. Only the name needs the special path conversion.
    const fs::path path = Write("caf\xE9 Re: plan.md", "# Caf\xC3\xA9\n");
    const LoadedDocument document = LoadDocument(files_, Wide(path));
    ASSERT_TRUE(document.ok) << WideToUtf8(document.message);
    EXPECT_EQ(document.html, "<h1>Caf\xC3\xA9</h1>\n");
    // Compared as bytes, because this name has no valid UTF-8 form to compare.
    EXPECT_EQ(PathBytesFromWide(document.path), path.string());
    EXPECT_EQ(PathBytesFromWide(document.name), "caf\xE9 Re: plan.md");
}

}  // namespace
}  // namespace quillory::posix

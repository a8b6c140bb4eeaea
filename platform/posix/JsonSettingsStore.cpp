#include "platform/posix/JsonSettingsStore.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/PathText.h"
#include "platform/posix/UniqueFd.h"
#include "platform/posix/XdgFolders.h"

namespace quillory::posix {

namespace {

// Members keep the order they have in the file, so that a save changes only what it writes.
using Json = nlohmann::ordered_json;

// Far beyond any settings file; a larger one is not ours and reads as corrupt.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr mode_t kPrivateFolderMode = 0700;

enum class FileState {
    Missing,     // no file yet: a save creates it
    Usable,      // a JSON object
    Corrupt,     // not a JSON object: reads find nothing, the next save writes a fresh object
    Unreadable,  // exists but cannot be read: saving would destroy what we cannot see
};

struct SettingsFile {
    FileState state = FileState::Missing;
    Json object = Json::object();
};

// The whole file, or nothing when it cannot be read. Opened without blocking and then refused
// unless it is a regular file, so that a pipe put in its place cannot hang the reader.
std::optional<std::string> ReadWholeFile(const std::string& path, bool& missing)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    missing = !fd && errno == ENOENT;
    struct stat status {};
    if (!fd || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) return contents;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > kMaxFileBytes) return contents;  // parsed as corrupt below
    }
}

SettingsFile LoadSettingsFile(const std::string& path)
{
    SettingsFile file;
    bool missing = false;
    const std::optional<std::string> contents = ReadWholeFile(path, missing);
    if (!contents) {
        file.state = missing ? FileState::Missing : FileState::Unreadable;
        return file;
    }
    Json parsed = contents->size() > kMaxFileBytes ? Json(Json::value_t::discarded)
                                                   : Json::parse(*contents, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        file.state = FileState::Corrupt;
        return file;
    }
    file.state = FileState::Usable;
    file.object = std::move(parsed);
    return file;
}

const Json* FindMember(const Json& object, std::u16string_view name)
{
    const std::string key = WideToUtf8(name);
    for (const auto& [member, value] : object.items()) {
        if (EqualIgnoringAsciiCase(member, key)) return &value;
    }
    return nullptr;
}

// The member is stored under the name as written now, where the old one stood, or at the end;
// other spellings of the same name are dropped so that one value remains.
void PutMember(Json& object, std::u16string_view name, Json value)
{
    const std::string key = WideToUtf8(name);
    Json updated = Json::object();
    bool placed = false;
    for (auto& [member, existing] : object.items()) {
        if (!EqualIgnoringAsciiCase(member, key)) {
            updated.emplace(member, std::move(existing));
        } else if (!placed) {
            // Moved from once only: `placed` keeps the branch and the tail below from running again.
            updated.emplace(key, std::move(value));  // NOLINT(bugprone-use-after-move)
            placed = true;
        }
    }
    if (!placed) updated.emplace(key, std::move(value));
    object = std::move(updated);
}

// Creates every missing folder on the way, private to the user as configuration folders are.
bool CreateFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

class JsonSettingsWriter final : public SettingsWriter {
public:
    JsonSettingsWriter(std::string path, Json object) : path_(std::move(path)), object_(std::move(object)) {}

    // The values are written to the file in one piece when the save ends. There is nobody to
    // tell about a failure: the old file then stays as it was.
    ~JsonSettingsWriter() override
    {
        try {
            const std::string text = object_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
            ReplaceFileContents(path_, text);
        } catch (...) {
        }
    }

    bool WriteString(std::u16string_view name, std::u16string_view value) override
    {
        return Put(name, Json(WideToUtf8(value)));
    }

    bool WriteNumber(std::u16string_view name, std::uint32_t value) override { return Put(name, Json(value)); }

private:
    bool Put(std::u16string_view name, Json value)
    {
        try {
            PutMember(object_, name, std::move(value));
            return true;
        } catch (...) {
            return false;
        }
    }

    std::string path_;
    Json object_;
};

}  // namespace

JsonSettingsStore JsonSettingsStore::ForCurrentUser()
{
    const std::optional<std::u16string> configFolder = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (!configFolder) return JsonSettingsStore(std::u16string());
    return JsonSettingsStore(*configFolder + u"/Quillory/settings.json");
}

JsonSettingsStore::JsonSettingsStore(std::u16string_view file) : file_(PathBytesFromWide(file)) {}

bool JsonSettingsStore::ReadString(std::u16string_view name, std::size_t capacityUnits, std::u16string& value) const
{
    if (file_.empty()) return false;
    try {
        const SettingsFile file = LoadSettingsFile(file_);
        const Json* member = FindMember(file.object, name);
        if (member == nullptr || !member->is_string()) return false;
        std::u16string text = Utf8ToWide(member->get_ref<const std::string&>());
        if (text.size() + 1 > capacityUnits) return false;
        value = std::move(text);
        return true;
    } catch (...) {
        return false;
    }
}

bool JsonSettingsStore::ReadNumber(std::u16string_view name, std::uint32_t& value) const
{
    if (file_.empty()) return false;
    try {
        const SettingsFile file = LoadSettingsFile(file_);
        const Json* member = FindMember(file.object, name);
        if (member == nullptr || !member->is_number_unsigned()) return false;
        const auto number = member->get<std::uint64_t>();
        if (number > std::numeric_limits<std::uint32_t>::max()) return false;
        value = static_cast<std::uint32_t>(number);
        return true;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<SettingsWriter> JsonSettingsStore::OpenForWriting()
{
    if (file_.empty()) return nullptr;
    try {
        const std::size_t slash = file_.rfind('/');
        if (slash != std::string::npos && slash > 0 && !CreateFolders(file_.substr(0, slash))) return nullptr;
        SettingsFile file = LoadSettingsFile(file_);
        if (file.state == FileState::Unreadable) return nullptr;
        return std::make_unique<JsonSettingsWriter>(file_, std::move(file.object));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quillory::posix

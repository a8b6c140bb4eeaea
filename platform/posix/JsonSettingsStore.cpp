#include "platform/posix/JsonSettingsStore.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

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

// Far beyond any settings file; a larger one is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr mode_t kPrivateFolderMode = 0700;

enum class FileState {
    Missing,      // no file yet: a save creates it
    Usable,       // a JSON object in a file of the settings folder
    Foreign,      // a JSON object, but a link, or with numbers a save would change: reads use it, a
                  // save first moves it aside and starts a file of its own
    NotSettings,  // exists but is not a JSON object: reads find nothing, a save first moves it aside
    Unreadable,   // exists but cannot be read: saving would destroy what we cannot see
};

struct SettingsFile {
    FileState state = FileState::Missing;
    Json object = Json::object();
    std::string problem;  // why it is not ours to save, as the end of a sentence
};

std::string SystemErrorText(int error)
{
    // strerror_r in its GNU form may return a static string instead of filling the buffer.
    char buffer[256] = {};
    return ::strerror_r(error, buffer, sizeof buffer);
}

// Opened without blocking, so that a pipe put in the file's place cannot hang the reader.
UniqueFd OpenSettingsFile(const std::string& path, int access)
{
    return UniqueFd(::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// The whole file, or nothing when it is not a regular file or cannot be read. Reading stops just
// past the size limit: what is larger is not ours.
std::optional<std::string> ReadWholeFile(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return contents;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > kMaxFileBytes) return contents;
    }
}

// Empty when the text is a settings object, else what it is instead.
std::string ProblemWith(const std::string& contents, Json& object)
{
    if (contents.size() > kMaxFileBytes) return "larger than 1 MiB";
    object = Json::parse(contents, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded()) return "not valid JSON";
    if (!object.is_object()) return "JSON but not an object";
    return {};
}

// A number as sign, significant digits and power of ten, so that two spellings of one decimal
// value compare equal ("1e3", "1000.0"); empty when the text is not a JSON number.
std::optional<std::tuple<bool, std::string, long long>> DecimalValue(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::string digits;
    long long exponent = 0;
    std::size_t at = 0;
    const auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    while (isDigit(at)) digits.push_back(text[at++]);
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (isDigit(at)) {
            digits.push_back(text[at++]);
            --exponent;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool down = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        long long power = 0;
        while (isDigit(at)) {
            if (power < 1'000'000'000) power = power * 10 + (text[at] - '0');
            ++at;
        }
        exponent += down ? -power : power;
    }
    if (at != text.size() || digits.empty()) return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return std::make_tuple(negative, std::string(), 0LL);
    digits.erase(0, first);
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return std::make_tuple(negative, std::move(digits), exponent);
}

// Finds numbers that do not survive a save: the parser keeps a number with a fraction, an
// exponent or more digits than 64 bits hold as a double, and writing that double back may give
// another value (12345678901234567890123 would come back as 1.2345678901234568e+22).
class InexactNumberFinder final : public nlohmann::json_sax<Json> {
public:
    bool found = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t value, const string_t& text) override
    {
        const std::string written = Json(value).dump();
        if (!std::isfinite(value) || DecimalValue(written) != DecimalValue(text)) found = true;
        return true;
    }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

bool HoldsInexactNumbers(const std::string& contents)
{
    InexactNumberFinder finder;
    Json::sax_parse(contents, &finder);
    return finder.found;
}

SettingsFile LoadSettingsFile(const std::string& path)
{
    SettingsFile file;
    struct stat entry {};
    const bool isLink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    const UniqueFd fd = OpenSettingsFile(path, O_RDONLY);
    if (!fd && errno == ENOENT) {
        if (!isLink) return file;
        file.state = FileState::NotSettings;
        file.problem = "a link to a file that does not exist";
        return file;
    }
    const int openError = errno;
    const std::optional<std::string> contents = fd ? ReadWholeFile(fd.Get()) : std::nullopt;
    if (!contents) {
        file.state = FileState::Unreadable;
        file.problem =
            fd ? "is not a regular file that can be read" : "cannot be opened: " + SystemErrorText(openError);
        return file;
    }
    Json parsed;
    const std::string problem = ProblemWith(*contents, parsed);
    if (!problem.empty()) {
        file.state = FileState::NotSettings;
        file.problem = isLink ? "a link to a file that is " + problem : problem;
        return file;
    }
    file.object = std::move(parsed);
    if (isLink) {
        // Saving through a link would write into a file the user keeps elsewhere, maybe for
        // another program; replacing the link would not, but it would also drop it unseen.
        file.state = FileState::Foreign;
        file.problem = "a link to another file";
    } else if (HoldsInexactNumbers(*contents)) {
        file.state = FileState::Foreign;
        file.problem = "JSON with a number that a save would change";
    }
    return file;
}

// Moved under a name of its own beside it, never over another file; a link is moved as a link,
// and its target stays as it is. The new name, or nothing when no move was possible.
std::optional<std::string> MoveAside(const std::string& path, int& error)
{
    constexpr int kNames = 100;
    for (int n = 1; n <= kNames; ++n) {
        const std::string name = path + ".unusable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the exclusive rename: a new link fails on an existing name too.
            if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
                if (::unlink(path.c_str()) == 0) return name;
                error = errno;
                ::unlink(name.c_str());
                return std::nullopt;
            }
        }
        if (errno != EEXIST) {
            error = errno;
            return std::nullopt;
        }
    }
    error = EEXIST;
    return std::nullopt;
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

// A file that is not a settings object is somebody else's, and so is one that a save would change
// beyond our own members (a link, a number that would not come back as written): it is moved
// aside, never replaced, and when that is not possible, or the file cannot even be read, nothing is saved. The user is
// told once, on the standard error, which is the only place a reader without a window has.
std::unique_ptr<SettingsWriter> JsonSettingsStore::OpenForWriting()
{
    if (file_.empty()) return nullptr;
    try {
        const std::size_t slash = file_.rfind('/');
        if (slash != std::string::npos && slash > 0 && !CreateFolders(file_.substr(0, slash))) return nullptr;
        SettingsFile file = LoadSettingsFile(file_);
        if (file.state == FileState::Unreadable) {
            ReportOnce("Quillory: the settings file " + file_ + " " + file.problem + "; settings will not be saved.");
            return nullptr;
        }
        if (file.state == FileState::NotSettings || file.state == FileState::Foreign) {
            int error = 0;
            const std::optional<std::string> movedTo = MoveAside(file_, error);
            if (!movedTo) {
                ReportOnce("Quillory: the settings file " + file_ + " is " + file.problem +
                           " and could not be moved aside (" + SystemErrorText(error) +
                           "); settings will not be saved.");
                return nullptr;
            }
            std::fprintf(stderr, "Quillory: the settings file %s is %s; it was moved to %s and a new one is saved.\n",
                         file_.c_str(), file.problem.c_str(), movedTo->c_str());
        }
        // What was moved aside stays whole there; the new file holds only what is saved now.
        if (file.state == FileState::Foreign) file.object = Json::object();
        return std::make_unique<JsonSettingsWriter>(file_, std::move(file.object));
    } catch (...) {
        return nullptr;
    }
}

void JsonSettingsStore::ReportOnce(const std::string& line)
{
    if (reported_) return;
    reported_ = true;
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace quillory::posix

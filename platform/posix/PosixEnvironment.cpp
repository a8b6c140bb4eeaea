#include "platform/posix/PosixEnvironment.h"

#include <cstdlib>

#include "platform/posix/PathText.h"

namespace quillory::posix {

namespace {

// A name that the C library would misread: empty, or holding '=' or NUL, which end a name.
bool IsUsableName(std::u16string_view name)
{
    return !name.empty() && name.find_first_of(std::u16string_view(u"=\0", 2)) == std::u16string_view::npos;
}

}  // namespace

std::optional<std::u16string> PosixEnvironment::Get(std::u16string_view name) const
{
    if (!IsUsableName(name)) return std::nullopt;
    const char* value = std::getenv(PathBytesFromWide(name).c_str());
    if (value == nullptr) return std::nullopt;
    return WideFromPathBytes(value);
}

// A value holding NUL cannot be stored whole, so it is refused rather than cut short.
bool PosixEnvironment::Set(std::u16string_view name, std::u16string_view value)
{
    if (!IsUsableName(name) || value.find(u'\0') != std::u16string_view::npos) return false;
    return ::setenv(PathBytesFromWide(name).c_str(), PathBytesFromWide(value).c_str(), 1) == 0;
}

bool PosixEnvironment::Remove(std::u16string_view name)
{
    if (!IsUsableName(name)) return false;
    return ::unsetenv(PathBytesFromWide(name).c_str()) == 0;
}

}  // namespace quillory::posix

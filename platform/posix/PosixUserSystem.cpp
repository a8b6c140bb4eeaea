#include "platform/posix/PosixUserSystem.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/CaseMapping.h"
#include "platform/posix/PathText.h"
#include "platform/posix/XdgFolders.h"

namespace quillory::posix {

namespace {

std::string_view Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (LowerAscii(text[i]) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// The precedence the C library gives the message catalogue's locale. The name stays as it is
// ("zh_TW.UTF-8"); the interface language is derived from it elsewhere.
std::string PosixUserSystem::LocaleName() const
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view value = Variable(name);
        if (!value.empty()) return std::string(value);
    }
    return {};
}

// Desktops keep the colour-scheme preference behind a settings daemon or a portal, which takes a
// bus round trip or a helper program to ask, and this is read on every setting change. What can be
// read for free is GTK_THEME, which the user sets to force a theme: a ":dark" variant, or a theme
// whose name ends in "-dark" (as "Adwaita-dark" does), means dark. Anything else is light.
bool PosixUserSystem::PrefersDarkColours() const
{
    const std::string_view theme = Variable("GTK_THEME");
    return EndsWithIgnoringAsciiCase(theme, ":dark") || EndsWithIgnoringAsciiCase(theme, "-dark");
}

std::optional<std::u16string> PosixUserSystem::LocalAppDataFolder() const
{
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::u16string> PosixUserSystem::ExecutableFolder() const
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);  // possibly cut short: try again with more room
    }
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    target.resize(slash == 0 ? 1 : slash);
    return WideFromPathBytes(target);
}

}  // namespace quillory::posix

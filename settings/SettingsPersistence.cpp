#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/TextConversion.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::u16string_view kThemeValue = u"Theme";
constexpr std::u16string_view kZoomPercentValue = u"ZoomPercent";
constexpr std::u16string_view kTextWidthValue = u"TextWidth";
constexpr std::u16string_view kLanguageValue = u"Language";

// Every stored name is short. The buffer holds 15 units and the terminator, so anything longer
// fails the read and its setting keeps the default, rather than being cut into a different name.
constexpr std::size_t kNameCapacityUnits = 16;
constexpr std::uint32_t kDefaultZoomPercent = 100;

// The stored text up to its first terminator, as UTF-8; empty when the value cannot be read,
// which every parser maps to the setting's default.
std::string ReadName(const SettingsStore& store, std::u16string_view name)
{
    std::u16string value;
    if (!store.ReadString(name, kNameCapacityUnits, value)) return {};
    value.resize(std::min(value.find(u'\0'), value.size()));
    return WideToUtf8(value);
}

}  // namespace

void QuilloryApp::LoadSettings()
{
    const SettingsStore& store = instance.settings;

    theme = ParseTheme(ReadName(store, kThemeValue));

    std::uint32_t percent = kDefaultZoomPercent;
    if (!store.ReadNumber(kZoomPercentValue, percent)) percent = kDefaultZoomPercent;
    zoomFactor = SnapZoomFactor(static_cast<double>(percent) / 100.0);

    textWidth = ParseTextWidth(ReadName(store, kTextWidthValue));
    language = ParseLanguage(ReadName(store, kLanguageValue));
    systemLanguage = instance.user.LocaleName();
}

// All four values are written on every save, whichever changed; each write's own failure is
// ignored so that the others still land. The writer completes the save when it goes away.
void QuilloryApp::SaveSettings()
{
    const std::unique_ptr<SettingsWriter> writer = instance.settings.OpenForWriting();
    if (!writer) return;
    writer->WriteString(kThemeValue, Utf8ToWide(ThemeName(theme)));
    writer->WriteNumber(kZoomPercentValue, static_cast<std::uint32_t>(ZoomPercent(zoomFactor)));
    writer->WriteString(kTextWidthValue, Utf8ToWide(TextWidthName(textWidth)));
    writer->WriteString(kLanguageValue, Utf8ToWide(LanguageSettingName(language)));
}

}  // namespace quillory

/*
 * Converts settings between enum values and their names, and brings zoom and theme values into
 * usable form. Parsing and naming share one table per enum, so a valid value survives being saved
 * and loaded. Unknown input is not reported: it becomes the first entry, or 1.0 for zoom.
 */
#include "state/SettingValues.h"

#include <cmath>

#include "base/CaseMapping.h"

namespace quillory {

namespace {

// The order must match the enumerators, because a name's index is cast straight to the enum.
constexpr std::array<std::string_view, 5> kThemeNames = {"system", "light", "dark", "dim", "dusk"};
constexpr std::array<std::string_view, 3> kTextWidthNames = {"narrow", "wide", "full"};
constexpr std::array<std::string_view, 4> kLanguageNames = {"system", "en", "zh-CN", "ja"};

template <std::size_t N>
std::uint32_t ParseName(const std::array<std::string_view, N>& names, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (EqualIgnoringAsciiCase(names[i], text)) return static_cast<std::uint32_t>(i);
    }
    // Also reached for the empty text of a setting that could not be read.
    return 0;
}

template <std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, std::uint32_t value)
{
    return value < N ? names[value] : names[0];
}

}  // namespace

std::string_view ThemeName(Theme theme) { return NameOf(kThemeNames, static_cast<std::uint32_t>(theme)); }
std::string_view TextWidthName(TextWidth width) { return NameOf(kTextWidthNames, static_cast<std::uint32_t>(width)); }
std::string_view LanguageSettingName(LanguageSetting language)
{
    return NameOf(kLanguageNames, static_cast<std::uint32_t>(language));
}

Theme ParseTheme(std::string_view text) { return static_cast<Theme>(ParseName(kThemeNames, text)); }
TextWidth ParseTextWidth(std::string_view text) { return static_cast<TextWidth>(ParseName(kTextWidthNames, text)); }
LanguageSetting ParseLanguage(std::string_view text)
{
    return static_cast<LanguageSetting>(ParseName(kLanguageNames, text));
}

double SnapZoomFactor(double x)
{
    if (!std::isfinite(x) || x < 0.49 || x > 3.01) return 1.0;
    double best = 1.0;
    for (const double step : ZoomSteps) {
        // Only a strictly nearer step replaces the best: 1.2 moves from 1.0 to 1.1, then 1.25.
        if (std::fabs(best - x) > std::fabs(step - x)) best = step;
    }
    return best;
}

std::int32_t ZoomPercent(double zoomFactor) { return static_cast<std::int32_t>(std::lround(zoomFactor * 100.0)); }

Theme EffectiveTheme(Theme theme, bool systemUsesDarkTheme)
{
    // System and out-of-range values fall through to the desktop's preference.
    if (theme != Theme::System && static_cast<std::uint32_t>(theme) < kThemeNames.size()) return theme;
    return systemUsesDarkTheme ? Theme::Dark : Theme::Light;
}

}  // namespace quillory

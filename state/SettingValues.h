#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillory {

// The user's settings. A value outside a set is read like its first value.
enum class Theme : std::uint32_t { System = 0, Light = 1, Dark = 2, Dim = 3, Dusk = 4 };
enum class TextWidth : std::uint32_t { Narrow = 0, Wide = 1, Full = 2 };
enum class LanguageSetting : std::uint32_t { System = 0, En = 1, ZhCn = 2, Ja = 3 };

// Names as they appear in the stored settings, the page's commands and the messages to the page.
std::string_view ThemeName(Theme theme);
std::string_view TextWidthName(TextWidth width);
std::string_view LanguageSettingName(LanguageSetting language);

// ASCII case-insensitive, whole text; anything else gives the first value.
Theme ParseTheme(std::string_view text);
TextWidth ParseTextWidth(std::string_view text);
LanguageSetting ParseLanguage(std::string_view text);

inline constexpr std::array<double, 13> ZoomSteps = {0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                     1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

// The zoom step nearest to x (the earlier one on a tie); 1.0 for x outside 0.49..3.01 or not finite.
double SnapZoomFactor(double x);

// The zoom factor as a whole percent, halves away from zero.
std::int32_t ZoomPercent(double zoomFactor);

// "system" resolved against the desktop's colour preference.
Theme EffectiveTheme(Theme theme, bool systemUsesDarkTheme);

}  // namespace quillory

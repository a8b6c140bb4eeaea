/*
 * Picks a fixed background colour for each theme.
 */
#include "settings/ThemeColours.h"

namespace quillory {

Colour ThemeBackgroundColor(Theme effectiveTheme)
{
    switch (effectiveTheme) {
    case Theme::Dark: return {14, 13, 11, 255};
    case Theme::Dim: return {30, 32, 35, 255};
    case Theme::Dusk: return {34, 30, 25, 255};
    // Light, an unresolved System and out-of-range values all land here.
    default: return {250, 249, 247, 255};
    }
}

}  // namespace quillory

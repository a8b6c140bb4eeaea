#pragma once

#include <string_view>

namespace quillory {

// The main window's title: the active tab's name followed by the suffix, or the product alone.
inline constexpr std::u16string_view kProductTitle = u"Quillory";
inline constexpr std::u16string_view kTitleSuffix = u" \u2014 Quillory";

// What loading and watching tabs tell the user.
inline constexpr std::u16string_view kNotMarkdownError = u"Quillory opens .md, .markdown, .mdown, and .mkd files.";
inline constexpr std::u16string_view kOnlyMarkdownReloads = u"Quillory only reloads Markdown files.";
inline constexpr std::u16string_view kRefreshFailed =
    u"The file is still changing or cannot be read. Keeping the last complete view and trying again.";
inline constexpr std::u16string_view kRefreshRefused =
    u"Quillory could not render the new version of this file in time. Keeping the last complete view until the "
    u"file changes again.";
inline constexpr std::u16string_view kPageFailedError =
    u"Quillory could not show this document: the page stopped twice while showing it. It is tried again when the "
    u"file changes.";
inline constexpr std::u16string_view kFileMissing =
    u"The file was moved or deleted. The last complete view is still shown.";

}  // namespace quillory

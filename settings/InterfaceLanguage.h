#pragma once

#include <string>
#include <string_view>

#include "platform/SystemWording.h"

namespace quillory {

// The host's own texts that are the same on every system; the reader page carries its own, and
// the platform's wording those that name the system.
enum class LocalizedTextId {
    StartFailureCaption,
    FilePickerTitle,
    FilePickerMarkdownFilter,
    FilePickerAllFilter,
};

// One of the interface languages "en", "zh-CN" or "ja" for a locale name such as "zh-Hans-HK" or
// "zh_TW.UTF-8". The result is always one of those three fixed texts, never part of the input.
std::string_view NormalizeLocaleName(std::string_view name);

// The text in the language with this exact code; English for any other code.
std::u16string_view LocalizedText(LocalizedTextId id, std::string_view languageCode);
std::u16string_view LocalizedText(const LocalizedSentence& sentence, std::string_view languageCode);

}  // namespace quillory

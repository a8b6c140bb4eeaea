#include "settings/InterfaceLanguage.h"

#include <array>
#include <cstddef>

#include "base/CaseMapping.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::string_view kEnglish = "en";
constexpr std::string_view kSimplifiedChinese = "zh-CN";
constexpr std::string_view kJapanese = "ja";

// In the order of LocalizedTextId.
constexpr std::array<LocalizedSentence, 4> kTexts = {{
    {u"Quillory could not start", u"Quillory 无法启动", u"Quillory を起動できませんでした"},
    {u"Open Markdown files", u"打开 Markdown 文件", u"Markdown ファイルを開く"},
    {u"Markdown files", u"Markdown 文件", u"Markdown ファイル"},
    {u"All files", u"所有文件", u"すべてのファイル"},
}};

// The language and region part of a name, spelled with '-' and in lower case: "zh_TW.UTF-8@x"
// becomes "zh-tw".
std::string CanonicalLocaleName(std::string_view name)
{
    name = name.substr(0, name.find_first_of(".@"));
    std::string canonical;
    canonical.reserve(name.size());
    for (const char c : name) canonical.push_back(c == '_' ? '-' : LowerAscii(c));
    return canonical;
}

bool IsLanguage(std::string_view canonical, std::string_view language)
{
    if (canonical == language) return true;
    return canonical.size() > language.size() && canonical.starts_with(language) && canonical[language.size()] == '-';
}

// Only Simplified Chinese is offered, so Traditional Chinese (by script, or by the regions that
// write it) falls back to English. An explicit Simplified script wins over a traditional region.
std::string_view ChineseInterfaceLanguage(std::string_view canonical)
{
    const std::string key = "-" + std::string(canonical.substr(2)) + "-";
    if (key.find("-hant-") != std::string::npos) return kEnglish;
    if (key.find("-hans-") != std::string::npos) return kSimplifiedChinese;
    for (const std::string_view region : {"-tw-", "-hk-", "-mo-"}) {
        if (key.find(region) != std::string::npos) return kEnglish;
    }
    return kSimplifiedChinese;
}

}  // namespace

std::string_view NormalizeLocaleName(std::string_view name)
{
    const std::string canonical = CanonicalLocaleName(name);
    if (IsLanguage(canonical, "ja")) return kJapanese;
    if (IsLanguage(canonical, "zh")) return ChineseInterfaceLanguage(canonical);
    return kEnglish;
}

std::u16string_view LocalizedText(LocalizedTextId id, std::string_view languageCode)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= kTexts.size()) return {};
    return LocalizedText(kTexts[index], languageCode);
}

std::u16string_view LocalizedText(const LocalizedSentence& sentence, std::string_view languageCode)
{
    if (languageCode == kJapanese) return sentence.ja;
    if (languageCode == kSimplifiedChinese) return sentence.zhCn;
    return sentence.en;
}

// Computed on every call, so that a changed setting applies to the next use.
std::string_view QuilloryApp::InterfaceLanguage() const
{
    switch (language) {
    case LanguageSetting::En: return kEnglish;
    case LanguageSetting::ZhCn: return kSimplifiedChinese;
    case LanguageSetting::Ja: return kJapanese;
    case LanguageSetting::System: break;
    }
    return NormalizeLocaleName(systemLanguage);
}

}  // namespace quillory

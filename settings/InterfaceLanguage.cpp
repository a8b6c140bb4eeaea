#include "settings/InterfaceLanguage.h"

#include <array>
#include <cstddef>

#include "app/QuilloryApp.h"
#include "base/CaseMapping.h"

namespace quillory {

namespace {

constexpr std::string_view kEnglish = "en";
constexpr std::string_view kSimplifiedChinese = "zh-CN";
constexpr std::string_view kJapanese = "ja";

struct Translations {
    std::u16string_view en;
    std::u16string_view zhCn;
    std::u16string_view ja;
};

// In the order of LocalizedTextId.
constexpr std::array<Translations, 7> kTexts = {{
    {u"Quillory could not start", u"Quillory 无法启动", u"Quillory を起動できませんでした"},
    {u"Quillory needs the Microsoft Edge WebView2 Runtime. Install or repair WebView2, then try again.",
     u"Quillory 需要 Microsoft Edge WebView2 运行时。请安装或修复 WebView2，然后重试。",
     u"Quillory には Microsoft Edge WebView2 ランタイムが必要です。WebView2 "
     u"をインストールまたは修復してから、もう一度お試しください。"},
    {u"Windows could not create Quillory's reader surface.", u"Windows 无法创建 Quillory 的阅读界面。",
     u"Windows は Quillory の表示領域を作成できませんでした。"},
    {u"Quillory could not initialize the WebView2 Runtime.", u"Quillory 无法初始化 WebView2 运行时。",
     u"Quillory は WebView2 ランタイムを初期化できませんでした。"},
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
    const Translations& text = kTexts[index];
    if (languageCode == kJapanese) return text.ja;
    if (languageCode == kSimplifiedChinese) return text.zhCn;
    return text.en;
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

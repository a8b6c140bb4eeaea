#include <algorithm>
#include <optional>
#include <string_view>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "protocol/CommandFields.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::u16string_view kReady = u"ready";
constexpr std::u16string_view kOpenFile = u"open-file";
constexpr std::u16string_view kReload = u"reload";
constexpr std::u16string_view kOpenLink = u"open-link|";
constexpr std::u16string_view kOpenLinkTab = u"open-link-tab|";
constexpr std::u16string_view kTabActivate = u"tab-activate|";
constexpr std::u16string_view kTabClose = u"tab-close|";
constexpr std::u16string_view kCopySource = u"copy-source|";
constexpr std::u16string_view kZoom = u"zoom|";
constexpr std::u16string_view kTheme = u"theme|";
constexpr std::u16string_view kWidth = u"width|";
constexpr std::u16string_view kLanguage = u"language|";
constexpr std::u16string_view kCollectGarbage = u"collect-garbage";

// Two zoom levels closer than this are the same level.
constexpr double kZoomTolerance = 0.001;

// The prefix in any letter case, unit by unit, with the locale-independent simple mapping. The
// argument is the rest of the message and may be empty or hold further '|'.
bool MatchPrefix(std::u16string_view message, std::u16string_view prefix, std::u16string_view& argument)
{
    if (message.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerCaseUnit(message[i]) != LowerCaseUnit(prefix[i])) return false;
    }
    argument = message.substr(prefix.size());
    return true;
}

std::optional<std::uint32_t> ParseTabId(std::u16string_view text)
{
    const std::optional<std::int64_t> value = ParseCommandNumber(text);
    if (!value || *value < 1 || *value > 4'294'967'295) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

double ZoomIn(double current)
{
    for (const double level : ZoomSteps) {
        if (level > current + kZoomTolerance) return level;
    }
    return ZoomSteps.back();
}

double ZoomOut(double current)
{
    const auto lower = std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(),
                                    [current](double level) { return level < current - kZoomTolerance; });
    return lower != ZoomSteps.rend() ? *lower : ZoomSteps.front();
}

std::optional<double> ZoomFor(std::u16string_view argument, double current)
{
    const std::u16string direction = LowerCase(argument);
    if (direction == u"in") return ZoomIn(current);
    if (direction == u"out") return ZoomOut(current);
    if (direction == u"reset") return 1.0;
    return std::nullopt;
}

}  // namespace

// Commands are tried in a fixed order and the first match wins. Bare words must match exactly;
// anything unrecognised is ignored without a reply.
void QuilloryApp::OnWebMessage(const std::u16string& message)
{
    std::u16string_view argument;
    if (message == kReady) {
        pageReady = true;
        SendHost();
        SendTabs();
        ShowActiveTab();
    } else if (message == kCollectGarbage) {
        // The page has let go of a large view and has nothing to do: its memory goes back now rather
        // than whenever the engine next gets round to it.
        if (webView != nullptr) webView->CollectGarbage();
    } else if (message == kOpenFile) {
        ShowOpenDialog();
    } else if (message == kReload) {
        if (DocumentTab* active = FindTab(activeTabId)) LoadTab(*active, false);
    } else if (MatchPrefix(message, kOpenLink, argument)) {
        OpenLink(argument, true);
    } else if (MatchPrefix(message, kOpenLinkTab, argument)) {
        OpenLink(argument, false);
    } else if (MatchPrefix(message, kTabActivate, argument)) {
        const std::optional<std::uint32_t> id = ParseTabId(argument);
        if (id && *id != activeTabId) ActivateTab(*id);
    } else if (MatchPrefix(message, kTabClose, argument)) {
        if (const std::optional<std::uint32_t> id = ParseTabId(argument)) CloseTab(*id);
    } else if (MatchPrefix(message, kCopySource, argument)) {
        CopySource(argument);
    } else if (MatchPrefix(message, kZoom, argument)) {
        // Reported even when it did not change, so that the page can stop offering the step.
        const std::optional<double> zoom = ZoomFor(argument, zoomFactor);
        if (!zoom) return;
        zoomFactor = SnapZoomFactor(*zoom);
        SaveSettings();
        SendZoom();
    } else if (MatchPrefix(message, kTheme, argument)) {
        theme = ParseTheme(WideToUtf8(argument));
        SaveSettings();
        ApplyWindowTheme();
    } else if (MatchPrefix(message, kWidth, argument)) {
        textWidth = ParseTextWidth(WideToUtf8(argument));
        SaveSettings();
    } else if (MatchPrefix(message, kLanguage, argument)) {
        language = ParseLanguage(WideToUtf8(argument));
        SaveSettings();
    }
}

}  // namespace quillory

#include "webview/NavigationPolicy.h"

#include <string>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "protocol/HostNames.h"

namespace quillory {

namespace {

constexpr std::u16string_view kBlankPage = u"about:blank";

bool HasPrefixIgnoringCase(std::u16string_view uri, std::u16string_view prefix)
{
    return uri.size() >= prefix.size() && LowerCase(uri.substr(0, prefix.size())) == LowerCase(prefix);
}

}  // namespace

// The slash after the host name is part of the prefix, so a host that merely begins with the
// application host name ("app.quillory.invalid.example") is not let through.
bool IsAllowedNavigation(std::u16string_view uri)
{
    const std::u16string applicationPrefix = u"https://" + Utf8ToWide(kApplicationHostName) + u"/";
    return HasPrefixIgnoringCase(uri, applicationPrefix) || HasPrefixIgnoringCase(uri, kBlankPage);
}

// Followed links never navigate the view: the page reports them as commands. Whatever else tries
// to navigate is stopped silently.
void HandleNavigationStarting(NavigationStartingArgs& args, bool readerPageRequested)
{
    const std::u16string uri = args.Uri();
    if (!IsAllowedNavigation(uri) || (readerPageRequested && HasPrefixIgnoringCase(uri, kBlankPage))) args.Cancel();
}

void HandleNewWindowRequested(NewWindowRequestedArgs& args) { args.SetHandled(); }

void HandlePermissionRequested(PermissionRequestedArgs& args) { args.Deny(); }

void HandleDownloadStarting(DownloadStartingArgs& args) { args.Cancel(); }

}  // namespace quillory

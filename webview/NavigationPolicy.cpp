#include "webview/NavigationPolicy.h"

#include <string>

#include "base/CaseMapping.h"
#include "base/TextConversion.h"
#include "protocol/HostNames.h"

namespace quillory {

namespace {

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
    return HasPrefixIgnoringCase(uri, applicationPrefix) || HasPrefixIgnoringCase(uri, u"about:blank");
}

// Followed links never navigate the view: the page reports them as commands. Whatever else tries
// to navigate is stopped silently.
void HandleNavigationStarting(NavigationStartingArgs& args)
{
    if (!IsAllowedNavigation(args.Uri())) args.Cancel();
}

void HandleNewWindowRequested(NewWindowRequestedArgs& args) { args.SetHandled(); }

void HandlePermissionRequested(PermissionRequestedArgs& args) { args.Deny(); }

void HandleDownloadStarting(DownloadStartingArgs& args) { args.Cancel(); }

}  // namespace quillory

/*
 * Ties each COM interface the adapter asks for to its identifier, by specialising the InterfaceId
 * template that ComPtr.h only declares. ComPtr::As and the QueryInterface methods of the adapter's
 * own objects look identifiers up this way. An interface with no entry here still compiles where
 * it is used but fails to link, so a new one needs its line in the list.
 */
#pragma once

#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The name is pasted onto IID_, so ICoreWebView2_3 returns IID_ICoreWebView2_3. A full
// specialisation is an ordinary function, so without inline each source file including this header
// would define it again and linking would fail.
#define QUILLORY_WEBVIEW2_INTERFACE_ID(Interface) \
    template <>                                   \
    inline const IID& InterfaceId<Interface>()    \
    {                                             \
        return IID_##Interface;                   \
    }

QUILLORY_WEBVIEW2_INTERFACE_ID(IUnknown)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2_3)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2_4)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2_19)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2Controller2)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2Settings3)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2Settings4)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2Settings8)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2EnvironmentOptions)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2EnvironmentOptions5)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2WebMessageReceivedEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2NavigationStartingEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2NewWindowRequestedEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2PermissionRequestedEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2WebResourceRequestedEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2ProcessFailedEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2DownloadStartingEventHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2TrySuspendCompletedHandler)
QUILLORY_WEBVIEW2_INTERFACE_ID(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler)

#undef QUILLORY_WEBVIEW2_INTERFACE_ID

}  // namespace quillory::webview2

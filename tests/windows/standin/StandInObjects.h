#pragma once

#include <string>

#include "platform/webview2/ComPtr.h"
#include "platform/webview2/InterfaceIds.h"
#include "tests/windows/FakeCom.h"

namespace quillory::standin {

using webview2::ComPtr;
using webview2::testing::FakeComObject;

// The runtime's objects as the program meets them, each call reported to the test. Objects are
// never freed: the program may hold a reference past a re-creation, and a test process is short.

class StandInSettings : public FakeComObject<StandInSettings> {
public:
    explicit StandInSettings(int viewId);
    int viewId;
};

class StandInView : public FakeComObject<StandInView> {
public:
    explicit StandInView(int id);

    int id;
    StandInSettings settings;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> webMessage;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
    ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> webResource;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailed;
    ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
};

class StandInController : public FakeComObject<StandInController> {
public:
    StandInController(int id, HWND parent);

    int id;
    HWND parent;
    StandInView view;
    RECT bounds{};
    BOOL visible = TRUE;
    bool closed = false;
};

class StandInResponse : public FakeComObject<StandInResponse> {
public:
    StandInResponse(IStream* content, int status, const wchar_t* reason, const wchar_t* headers);

    ComPtr<IStream> content;
    int status;
    std::wstring reason;
    std::wstring headers;
};

class StandInEnvironment : public FakeComObject<StandInEnvironment> {
public:
    explicit StandInEnvironment(int id);
    int id;
};

// The controller made last: the one whose view the test's page plays in.
StandInController* CurrentController();

}  // namespace quillory::standin

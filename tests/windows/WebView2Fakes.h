#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/webview2/ComPtr.h"
#include "platform/webview2/InterfaceIds.h"
#include "tests/windows/FakeCom.h"

namespace quillory::webview2::testing {

// Fakes of the runtime's objects. Each records what the adapter gave it and holds the references
// it was handed, as the runtime would, until the test lets them go.

class FakeSettings : public FakeComObject<FakeSettings> {
public:
    // Settings3, 4 and 8 when `later` is set.
    explicit FakeSettings(bool later);
};

class FakeView : public FakeComObject<FakeView> {
public:
    // ICoreWebView2_3, _4 and _19, and the later settings groups, when `later` is set.
    explicit FakeView(bool later);

    FakeSettings settings;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> postedJson;
    std::vector<std::wstring> resourceFilters;
    std::vector<std::wstring> devToolsCalls;  // method and parameters
    int registrations = 0;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> webMessage;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
    ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> webResource;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailed;
    ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
};

class FakeController : public FakeComObject<FakeController> {
public:
    // ICoreWebView2Controller2 when `second` is set.
    FakeController(FakeView& view, bool second);

    FakeView& view;
    std::optional<RECT> bounds;
    std::optional<COREWEBVIEW2_COLOR> background;
    int closed = 0;
    std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> focusMoves;
    int positionNotices = 0;
};

class FakeResponse : public FakeComObject<FakeResponse> {};

class FakeEnvironment : public FakeComObject<FakeEnvironment> {
public:
    FakeEnvironment();

    HWND parent = nullptr;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controllerCompleted;
    // What the last response was made of, and the response itself.
    ComPtr<IStream> content;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    FakeResponse response;
};

class FakeWebMessageArgs : public FakeComObject<FakeWebMessageArgs> {
public:
    // A message that is a string, or null for one that is not.
    explicit FakeWebMessageArgs(const wchar_t* text);
    const wchar_t* text;
};

class FakeNavigationArgs : public FakeComObject<FakeNavigationArgs> {
public:
    explicit FakeNavigationArgs(const wchar_t* uri);
    const wchar_t* uri;
    std::optional<BOOL> cancel;
};

class FakeNewWindowArgs : public FakeComObject<FakeNewWindowArgs> {
public:
    FakeNewWindowArgs();
    std::optional<BOOL> handled;
};

class FakePermissionArgs : public FakeComObject<FakePermissionArgs> {
public:
    FakePermissionArgs();
    std::optional<COREWEBVIEW2_PERMISSION_STATE> state;
};

class FakeDownloadArgs : public FakeComObject<FakeDownloadArgs> {
public:
    FakeDownloadArgs();
    std::optional<BOOL> cancel;
};

class FakeProcessFailedArgs : public FakeComObject<FakeProcessFailedArgs> {
public:
    // Reading the kind fails when `kind` is empty.
    explicit FakeProcessFailedArgs(std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> kind);
    std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> kind;
};

class FakeRequest : public FakeComObject<FakeRequest> {
public:
    FakeRequest(const wchar_t* uri, const wchar_t* method);
    const wchar_t* uri;
    const wchar_t* method;
};

class FakeResourceArgs : public FakeComObject<FakeResourceArgs> {
public:
    explicit FakeResourceArgs(FakeRequest& request);
    FakeRequest& request;
    ComPtr<ICoreWebView2WebResourceResponse> response;
};

}  // namespace quillory::webview2::testing

// A stand-in for WebView2Loader.dll that the Windows end-to-end tests put beside the program: it
// makes environments, controllers and views that report every call to the test and raise the
// page's events when the test says so. Never part of a package.

#include <windows.h>

#include "tests/windows/standin/PageEvents.h"
#include "tests/windows/standin/Report.h"
#include "tests/windows/standin/StandInObjects.h"
#include "tests/windows/standin/UiThread.h"

namespace {

using quillory::standin::Report;

int environmentsMade = 0;

std::wstring TakeTaskMem(LPWSTR text)
{
    std::wstring copy = text != nullptr ? text : L"";
    ::CoTaskMemFree(text);
    return copy;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed)
{
    using namespace quillory::standin;
    if (!StartUiThread(&RunTestCommand)) return HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);

    Report report("environment");
    report.Text("browserFolder", browserExecutableFolder).Text("userDataFolder", userDataFolder);
    wchar_t background[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background, 16);
    report.Text("background", length > 0 && length < 16 ? background : nullptr);
    if (options != nullptr) {
        LPWSTR arguments = nullptr;
        if (SUCCEEDED(options->get_AdditionalBrowserArguments(&arguments))) {
            report.Text("arguments", TakeTaskMem(arguments).c_str());
        }
        ComPtr<ICoreWebView2EnvironmentOptions5> options5 = ComPtr(options).As<ICoreWebView2EnvironmentOptions5>();
        BOOL tracking = TRUE;
        if (options5 && SUCCEEDED(options5->get_EnableTrackingPrevention(&tracking))) {
            report.Flag("trackingPrevention", tracking != FALSE);
        }
    }
    report.Send();

    const int id = ++environmentsMade;
    PostToUi([id, handler = ComPtr(completed)] {
        auto* environment = new StandInEnvironment(id);
        if (handler) handler->Invoke(S_OK, environment->As<ICoreWebView2Environment>());
    });
    return S_OK;
}

#include "platform/webview2/WebView2Environment.h"

#include <string>
#include <utility>

#include "platform/webview2/ComCallback.h"
#include "platform/webview2/ResponseStream.h"
#include "platform/webview2/SystemText.h"
#include "platform/webview2/WebView2Controller.h"
#include "platform/win32/NativeWindow.h"

namespace quillory::webview2 {

WebView2Environment::WebView2Environment(ComPtr<ICoreWebView2Environment> environment)
    : environment_(std::move(environment))
{
}

// The core tells the user of a failed controller through this completion only, never through the
// request's own result; so whatever the runtime delivers is passed on, once, even after a refusal.
HResult WebView2Environment::CreateController(Window& parent, ControllerCreated completed)
{
    const HWND window = win32::NativeWindowHandle(&parent);
    if (window == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);

    auto pending = std::make_shared<ControllerCreated>(std::move(completed));
    const ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler =
        MakeCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [pending](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                if (!*pending) return S_OK;
                const ControllerCreated deliver = std::exchange(*pending, nullptr);
                std::shared_ptr<WebViewController> made;
                if (controller != nullptr) {
                    made = std::make_shared<WebView2Controller>(ComPtr<ICoreWebView2Controller>(controller));
                }
                return deliver(result, std::move(made));
            });
    return environment_->CreateCoreWebView2Controller(window, handler.Get());
}

// A body that cannot be turned into a stream gives no response rather than an empty 200: the
// page then sees a missing picture, as it would for a refusal.
std::shared_ptr<WebResourceResponse> WebView2Environment::CreateWebResourceResponse(std::unique_ptr<ReadableFile> body,
                                                                                    std::int32_t status,
                                                                                    std::u16string_view reason,
                                                                                    std::u16string_view headers)
{
    ComPtr<IStream> stream;
    if (body != nullptr) {
        stream = OpenResponseStream(*body);
        if (!stream) return nullptr;
    }
    const std::wstring systemReason = ToSystemText(reason);
    const std::wstring systemHeaders = ToSystemText(headers);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(stream.Get(), status, systemReason.c_str(),
                                                                 systemHeaders.c_str(), response.Put());
    if (FAILED(made) || !response) return nullptr;
    return std::make_shared<WebView2ResourceResponse>(std::move(response));
}

}  // namespace quillory::webview2

/*
 * Turns a request for an environment into a call to the WebView2 loader and passes the outcome to
 * the core's completion. The first request without a create function loads the DLL and stores its
 * entry point in create_, which later requests reuse. The SDK's handler and the call's own result
 * then meet in one shared PendingRequest, whose callback wraps the environment for the core.
 */
#include "platform/webview2/WebView2Runtime.h"

#include <memory>
#include <utility>

#include "platform/webview2/ComCallback.h"
#include "platform/webview2/EnvironmentOptions.h"
#include "platform/webview2/PendingRequest.h"
#include "platform/webview2/SystemResult.h"
#include "platform/webview2/SystemText.h"
#include "platform/webview2/WebView2Environment.h"

namespace quillory::webview2 {

namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";
constexpr char kLoaderEntryName[] = "CreateCoreWebView2EnvironmentWithOptions";
constexpr DWORD kLongestPath = 32'768;

using LoaderEntry = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// The build puts the loader beside the program; empty when the program's own path is unknown.
std::wstring LoaderBesideExecutable()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        // A cut-off path returns the full buffer size, so only a smaller length proves that the
        // whole path fitted.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Doubling from 260 reaches 33,280 units at the seventh step; a path that fills even that
        // is given up as unknown.
        if (path.size() >= kLongestPath) return std::wstring();
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return std::wstring();
    // The separator is kept, which makes this a full path and spares the loader a search by bare
    // name.
    return path.substr(0, separator + 1) + kLoaderName;
}

}  // namespace

WebView2Runtime::WebView2Runtime() : WebView2Runtime(LoaderBesideExecutable()) {}

WebView2Runtime::WebView2Runtime(std::wstring loaderPath) : loaderPath_(std::move(loaderPath)) {}

// With create_ already filled, CreateEnvironment skips LoadLoader, so the empty loaderPath_ does
// not matter.
WebView2Runtime::WebView2Runtime(CreateEnvironmentFunction create) : create_(std::move(create)) {}

// The loader stays loaded for the rest of the process once loaded: the runtime may still call
// into objects it made after the last environment is gone.
HRESULT WebView2Runtime::LoadLoader()
{
    if (loaderPath_.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // The handle is kept even when the entry lookup below fails, so another attempt does not load
    // the DLL again.
    if (loader_ == nullptr) loader_ = ::LoadLibraryW(loaderPath_.c_str());
    if (loader_ == nullptr) return LastErrorResult();
    // GetProcAddress gives every entry the same type; void(*)() is the one type that converts to
    // the real one without a warning.
    const auto entry =
        reinterpret_cast<LoaderEntry>(reinterpret_cast<void (*)()>(::GetProcAddress(loader_, kLoaderEntryName)));
    if (entry == nullptr) return LastErrorResult();
    // The lambda holds a bare address inside the DLL, so unloading the module would leave create_
    // pointing at nothing. It is set only on success; after a failure the next request tries
    // again.
    create_ = [entry](PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
        return entry(nullptr, userDataFolder, options, completed);
    };
    return S_OK;
}

HResult WebView2Runtime::CreateEnvironment(std::u16string_view userDataFolder, const WebViewEnvironmentOptions& options,
                                           EnvironmentCreated completed)
{
    if (!create_) {
        const HRESULT loaded = LoadLoader();
        if (FAILED(loaded)) return loaded;
    }
    // This refusal, like a failed load, is told by the return value alone: completed has not been
    // wrapped yet and is not called.
    if (HoldsNul(userDataFolder) || HoldsNul(options.additionalBrowserArguments)) return E_INVALIDARG;

    auto pending = std::make_shared<PendingRequest<ComPtr<ICoreWebView2Environment>>>(
        [completed = std::move(completed)](HRESULT result, ComPtr<ICoreWebView2Environment> environment) {
            std::shared_ptr<WebViewEnvironment> made;
            // Without an environment the completion still runs, with the result and a null
            // pointer.
            if (environment) made = std::make_shared<WebView2Environment>(std::move(environment));
            return completed(result, std::move(made));
        });
    // The handler shares ownership of pending, so the request's state survives this function when
    // the runtime completes later.
    const ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler =
        MakeCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [pending](HRESULT result, ICoreWebView2Environment* environment) {
                return pending->Complete(result, ComPtr<ICoreWebView2Environment>(environment));
            });
    const ComPtr<ICoreWebView2EnvironmentOptions> comOptions = MakeEnvironmentOptions(options);
    const std::wstring folder = ToSystemText(userDataFolder);
    // An empty folder is passed as null, which leaves the choice of folder to the loader. The
    // local string keeps the text alive during the call.
    return pending->Requested(create_(folder.empty() ? nullptr : folder.c_str(), comOptions.Get(), handler.Get()));
}

}  // namespace quillory::webview2

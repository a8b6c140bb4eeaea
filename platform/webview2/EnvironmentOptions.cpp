/*
 * Builds the COM object from which the WebView2 loader reads the browser settings.
 * MakeEnvironmentOptions copies the core's choices into a new object and returns its first
 * reference. The loader then finds the interfaces through QueryInterface and reads values through
 * the getters, which share helpers for text and flags. The object keeps its own copies, so the
 * source options need not outlive the call, and it deletes itself when the last reference is
 * released.
 */
#include "platform/webview2/EnvironmentOptions.h"

#include <optional>
#include <string>

#include "WebView2TargetVersion.h"
#include "platform/webview2/InterfaceIds.h"
#include "platform/webview2/TaskMemText.h"

namespace quillory::webview2 {

namespace {

// An option that was never set reads as null, as the SDK's own options object reports it.
HRESULT GetText(const std::optional<std::wstring>& option, LPWSTR* value)
{
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (!option) return S_OK;
    *value = CopyToTaskMem(*option);
    // Null here means the copy failed, which the result must tell apart from an unset option,
    // where null comes with S_OK. The caller owns a successful copy.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutText(std::optional<std::wstring>& option, LPCWSTR value)
{
    // Null clears the option, while an empty string is stored and reads back as an empty string.
    if (value == nullptr) {
        option.reset();
    } else {
        option = value;
    }
    return S_OK;
}

HRESULT GetFlag(BOOL option, BOOL* value)
{
    if (value == nullptr) return E_POINTER;
    *value = option;
    return S_OK;
}

// The SDK ships a ready-made options class only for a C++ library that mingw-w64 lacks; the loader
// asks for the interfaces it knows by QueryInterface, so offering these two is enough.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions5 {
public:
    // The arguments are copied element by element with no encoding conversion. The option is set
    // even when they are empty, so its getter then gives an empty string, not null.
    explicit EnvironmentOptions(const WebViewEnvironmentOptions& options)
        : arguments_(
              std::wstring(options.additionalBrowserArguments.begin(), options.additionalBrowserArguments.end())),
          trackingPrevention_(options.enableTrackingPrevention ? TRUE : FALSE)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. COM compares
        // objects by their IUnknown pointer, so that request must get the same base every time,
        // whichever interface it is made through.
        if (iid == InterfaceId<IUnknown>() || iid == InterfaceId<ICoreWebView2EnvironmentOptions>()) {
            *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        } else if (iid == InterfaceId<ICoreWebView2EnvironmentOptions5>()) {
            *object = static_cast<ICoreWebView2EnvironmentOptions5*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because count_ no longer exists after the delete.
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override
    {
        return GetText(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override
    {
        return PutText(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return GetText(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return PutText(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override
    {
        return GetText(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override
    {
        return PutText(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override
    {
        return GetFlag(singleSignOn_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override
    {
        singleSignOn_ = value;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override
    {
        return GetFlag(trackingPrevention_, value);
    }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override
    {
        trackingPrevention_ = value;
        return S_OK;
    }

private:
    // Private, so that outside code cannot delete the object or put it on the stack; Release ends
    // its life.
    ~EnvironmentOptions() = default;

    // Starts at 1 for the creator's reference, which Adopt takes over without AddRef. Wrapping the
    // new object with the ComPtr constructor instead would make it 2, and the object would never
    // be freed.
    ULONG count_ = 1;
    std::optional<std::wstring> arguments_;
    std::optional<std::wstring> language_;
    // Set from the start, since MakeEnvironmentOptions passes no version; putting null clears it
    // and does not bring this value back.
    std::optional<std::wstring> targetVersion_ = std::wstring(kSdkTargetBrowserVersion);
    BOOL singleSignOn_ = FALSE;
    BOOL trackingPrevention_ = TRUE;
};

#pragma GCC diagnostic pop

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> MakeEnvironmentOptions(const WebViewEnvironmentOptions& options)
{
    return ComPtr<ICoreWebView2EnvironmentOptions>::Adopt(new EnvironmentOptions(options));
}

}  // namespace quillory::webview2

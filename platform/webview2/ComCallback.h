#pragma once

#include <functional>
#include <utility>

#include "platform/webview2/InterfaceIds.h"

namespace quillory::webview2 {

template <typename Interface, typename Invoke = decltype(&Interface::Invoke)>
class ComCallback;

// COM interfaces declare no destructor: objects delete themselves through their own final type,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A handler or completion object of the SDK whose Invoke calls a function. The runtime calls it
// on the thread that registered it, so the count is a plain integer. The caller's reference is the
// one Make returns; once the caller lets it go, whoever the object was handed to holds the rest.
template <typename Interface, typename... Params>
class ComCallback<Interface, HRESULT (Interface::*)(Params...)> final : public Interface {
public:
    using Function = std::function<HRESULT(Params...)>;

    static ComPtr<Interface> Make(Function function)
    {
        return ComPtr<Interface>::Adopt(new ComCallback(std::move(function)));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (iid != InterfaceId<IUnknown>() && iid != InterfaceId<Interface>()) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

    // An exception must not unwind into the runtime's frames, which were not built to pass it on.
    HRESULT STDMETHODCALLTYPE Invoke(Params... params) override
    {
        try {
            return function_(params...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    explicit ComCallback(Function function) : function_(std::move(function)) {}
    ~ComCallback() = default;

    ULONG count_ = 1;
    Function function_;
};

#pragma GCC diagnostic pop

template <typename Interface, typename Function>
ComPtr<Interface> MakeCallback(Function&& function)
{
    return ComCallback<Interface>::Make(std::forward<Function>(function));
}

}  // namespace quillory::webview2

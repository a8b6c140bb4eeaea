#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillory::webview2::testing {

// The slot a virtual method has in its interface's table. With the Itanium C++ ABI that mingw-w64
// follows, a pointer to a virtual member holds one more than the slot's byte offset.
template <typename Method>
std::size_t SlotOf(Method method)
{
    static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw[2] = {};
    std::memcpy(raw, &method, sizeof raw);
    return (raw[0] - 1) / sizeof(void*);
}

// A COM object for tests whose table is filled at run time: every slot answers E_NOTIMPL until
// the fake implements it, so a fake of an interface of a hundred methods spells out only the few
// the adapter calls. The count starts at 1, the test's own reference; nothing is deleted when it
// drops, so a test can read the count after the adapter has let go.
template <typename Self>
class FakeComObject {
    // The table pointer must come first: it is what a caller of an interface reads.
    void** table_ = nullptr;

public:
    FakeComObject()
    {
        table_ = slots_.data();
        slots_.fill(reinterpret_cast<void*>(&NotImplemented));
        slots_[0] = reinterpret_cast<void*>(&QueryInterface);
        slots_[1] = reinterpret_cast<void*>(&AddRef);
        slots_[2] = reinterpret_cast<void*>(&Release);
    }
    FakeComObject(const FakeComObject&) = delete;
    FakeComObject& operator=(const FakeComObject&) = delete;

    template <typename Interface>
    Interface* As()
    {
        return reinterpret_cast<Interface*>(this);
    }

    // The interfaces QueryInterface answers with this object.
    void Offer(const IID& iid) { offered_.push_back(&iid); }

    ULONG references = 1;

protected:
    template <typename Interface, typename... Params>
    void Implement(HRESULT (Interface::*method)(Params...),
                   std::type_identity_t<HRESULT (*)(Self*, Params...)> function)
    {
        slots_.at(SlotOf(method)) = reinterpret_cast<void*>(function);
    }

private:
    static HRESULT STDMETHODCALLTYPE NotImplemented() { return E_NOTIMPL; }

    static HRESULT STDMETHODCALLTYPE QueryInterface(FakeComObject* self, REFIID iid, void** object)
    {
        *object = nullptr;
        if (iid != IID_IUnknown) {
            bool offered = false;
            for (const IID* candidate : self->offered_) offered = offered || *candidate == iid;
            if (!offered) return E_NOINTERFACE;
        }
        ++self->references;
        *object = self;
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE AddRef(FakeComObject* self) { return ++self->references; }
    static ULONG STDMETHODCALLTYPE Release(FakeComObject* self) { return --self->references; }

    std::array<void*, 256> slots_{};
    std::vector<const IID*> offered_;
};

// Text the way the runtime hands it out: in task memory, for the caller to free.
inline LPWSTR TaskMemCopy(const wchar_t* text)
{
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

}  // namespace quillory::webview2::testing

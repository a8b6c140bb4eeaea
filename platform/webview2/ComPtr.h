#pragma once

#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace quillory::webview2 {

// The identifier QueryInterface asks for; mingw-w64 has no __uuidof for the SDK's interfaces, so
// each interface the adapter asks for names its identifier once (InterfaceIds.h).
template <typename Interface>
const IID& InterfaceId();

// One counted reference to a COM object, released once. Everything runs on one thread, so the
// pointer itself needs no synchronisation.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own on an object the caller keeps.
    explicit ComPtr(Interface* object) : object_(object)
    {
        if (object_ != nullptr) object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference that the caller already owns (a new object, an out parameter).
    static ComPtr Adopt(Interface* object)
    {
        ComPtr adopted;
        adopted.object_ = object;
        return adopted;
    }

    Interface* Get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For calls that hand back a new reference through a pointer: the old one is released first.
    Interface** Put()
    {
        Reset();
        return &object_;
    }

    void Reset()
    {
        if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
    }

    // The same object under another of its interfaces; empty when it does not offer it.
    template <typename Other>
    ComPtr<Other> As() const
    {
        ComPtr<Other> other;
        if (object_ == nullptr) return other;
        void* raw = nullptr;
        if (SUCCEEDED(object_->QueryInterface(InterfaceId<Other>(), &raw)) && raw != nullptr) {
            other = ComPtr<Other>::Adopt(static_cast<Other*>(raw));
        }
        return other;
    }

private:
    Interface* object_ = nullptr;
};

}  // namespace quillory::webview2

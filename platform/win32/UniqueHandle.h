#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace quillory::win32 {

// The deleter of a system handle: calls `Free` on it. The system's result is of no use at that
// point, so it is dropped.
template <auto Free>
struct FreeWith {
    template <typename Handle>
    void operator()(Handle handle) const
    {
        static_cast<void>(Free(handle));
    }
};

// The one owner of a system handle of any kind; empty means none. Handles whose "none" is not
// null (a file's INVALID_HANDLE_VALUE) are stored only after that check.
template <typename Handle, auto Free>
using UniqueResource = std::unique_ptr<std::remove_pointer_t<Handle>, FreeWith<Free>>;

using UniqueHandle = UniqueResource<HANDLE, &CloseHandle>;  // kernel objects: mutexes, processes, files
using UniqueGlobal = UniqueResource<HGLOBAL, &GlobalFree>;
using UniqueBrush = UniqueResource<HBRUSH, &DeleteObject>;

}  // namespace quillory::win32

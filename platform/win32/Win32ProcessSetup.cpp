#include "platform/win32/Win32ProcessSetup.h"

#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "platform/win32/SystemString.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

// The manifest asks for the same; a process whose awareness is already set keeps it and the call
// fails harmlessly.
void Win32ProcessSetup::EnablePerMonitorDpiAwareness()
{
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// The web view and the file dialog want a single-threaded apartment on the window's thread. A
// thread that already had one (S_FALSE) still counts: each success is balanced by one uninitialize.
bool Win32ProcessSetup::InitializeComponentServices()
{
    return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void Win32ProcessSetup::UninitializeComponentServices() { ::CoUninitialize(); }

void Win32ProcessSetup::SetApplicationId(std::u16string_view id)
{
    const auto systemId = SystemString(id);
    if (systemId) ::SetCurrentProcessExplicitAppUserModelID(WideChars(*systemId));
}

}  // namespace quillory::win32

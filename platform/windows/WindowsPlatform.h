#pragma once

#include <windows.h>

#include "platform/DeferredSettingsStore.h"
#include "platform/Platform.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32FilePicker.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32LinkOpener.h"
#include "platform/win32/Win32ProcessRunner.h"
#include "platform/win32/Win32ProcessSetup.h"
#include "platform/win32/Win32SingleInstance.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32UserSystem.h"
#include "platform/win32/Win32WindowSystem.h"

#if QUILLORY_HAS_WEBVIEW2
#include "platform/webview2/WebView2Runtime.h"
#else
#include "platform/windows/UnavailableWebViewRuntime.h"
#endif

namespace quillory::windows_platform {

#if QUILLORY_HAS_WEBVIEW2
using InstalledWebViewRuntime = webview2::WebView2Runtime;
#else
using InstalledWebViewRuntime = UnavailableWebViewRuntime;
#endif

// Every service the core needs, over Windows itself: the files, the registry, the desktop's
// windows, clipboard, shell and picker, the single-instance mutex and the WebView2 runtime. Members
// are declared in the order they are made and go in reverse.
class WindowsPlatform {
public:
    // `showCommand` is the one the process was started with.
    WindowsPlatform(HINSTANCE instance, int showCommand);
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    Platform& Services() { return platform_; }

private:
    win32::Win32FileSystem files_;
    win32::RegistrySettingsStore registry_;
    win32::Win32Timers timers_;
    // A burst of setting changes reaches the registry as one save. What still waits is saved when
    // the session ends and as this goes, after the loop.
    DeferredSettingsStore settings_;
    win32::Win32Clock clock_;
    win32::Win32Environment environment_;
    win32::Win32UserSystem user_;
    win32::Win32ProcessSetup process_;
    win32::Win32WindowSystem windows_;
    win32::Win32SingleInstance singleInstance_;
    win32::Win32Clipboard clipboard_;
    win32::Win32LinkOpener links_;
    win32::Win32FilePicker picker_;
    InstalledWebViewRuntime runtime_;
    win32::Win32ProcessRunner renderer_;
    Platform platform_;
};

}  // namespace quillory::windows_platform

#pragma once

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FilePicker.h"
#include "platform/FileSystem.h"
#include "platform/IsolatedRunner.h"
#include "platform/LinkOpener.h"
#include "platform/ProcessSetup.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/SystemWording.h"
#include "platform/UserSystem.h"
#include "platform/WebView.h"
#include "platform/WindowSystem.h"

namespace quillory {

// Everything the application needs of the system, handed to it by the entry. One adapter provides
// it per platform; unit tests provide fakes.
struct Platform {
    FileSystem& files;
    SettingsStore& settings;
    Clock& clock;
    Environment& environment;
    UserSystem& user;
    WebViewRuntime& webViewRuntime;
    Clipboard& clipboard;
    LinkOpener& links;
    FilePicker& filePicker;
    WindowSystem& windowSystem;
    SingleInstance& singleInstance;
    ProcessSetup& process;
    const SystemWording& wording;
    // Where documents are rendered apart from the loop; without one they are rendered in place.
    IsolatedRunner* isolatedRunner = nullptr;
};

}  // namespace quillory

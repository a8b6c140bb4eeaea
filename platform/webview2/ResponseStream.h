#pragma once

#include "platform/FileSystem.h"
#include "platform/webview2/ComPtr.h"
#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// A read-only stream over the file the core opened, for the view to read a response body from at
// its own pace; empty when the file is not one of the Windows file system's or cannot be opened.
ComPtr<IStream> OpenResponseStream(ReadableFile& file);

}  // namespace quillory::webview2

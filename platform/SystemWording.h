#pragma once

#include <string_view>

namespace quillory {

// How lines end in text handed to other programs.
enum class LineEnds {
    Lf,
    CrLf,
};

// One sentence in each interface language.
struct LocalizedSentence {
    std::u16string_view en;
    std::u16string_view zhCn;
    std::u16string_view ja;
};

// What the reader tells the user that depends on the system under it: failures of the system's
// services, named as the user knows them there, and the line ends its programs expect in copied
// text.
struct SystemWording {
    std::u16string_view clipboardBusy;
    std::u16string_view linkFailed;
    std::u16string_view pickerUnavailable;
    LocalizedSentence webViewRuntimeMissing;
    LocalizedSentence readerSurfaceFailed;
    LocalizedSentence runtimeInitializationFailed;
    LineEnds copiedLineEnds;
};

// The reader on Windows, over the WebView2 runtime.
const SystemWording& WindowsWording();
// The reader on Linux, over Chromium, with xdg-open for links and zenity or kdialog as picker.
const SystemWording& LinuxWording();

}  // namespace quillory

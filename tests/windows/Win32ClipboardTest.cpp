/*
 * Puts text on the real system clipboard through Win32Clipboard and reads it back with plain Win32
 * calls. The clipboard is opened for a window, so the fixture creates one for each test. Close
 * must come before ReadClipboardText, which opens the clipboard itself and would find it busy.
 */
#include <gtest/gtest.h>

#include "documents/ClipboardText.h"
#include "platform/win32/NativeWindow.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32WindowSystem.h"

namespace quillory::win32::testing {
namespace {

class Win32ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindowOptions options;
        options.className = u"Quillory.Tests.ClipboardWindow";
        options.clientSize = {200, 100};
        window_ = windows_.CreateMainWindow(options, [](Window&, const WindowEvent&) {
            WindowAnswer answer;
            answer.useDefault = true;
            return answer;
        });
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        // A failed assertion in SetUp still leads here, so the window may be null.
        if (window_ != nullptr) DestroyWindow(NativeWindowHandle(window_));
    }

    // What another program reading the clipboard as Unicode text gets.
    static std::u16string ReadClipboardText()
    {
        if (!OpenClipboard(nullptr)) return u"<clipboard busy>";
        std::u16string text = u"<no text>";
        // The handle stays the clipboard's property: it is not freed here, and the text is copied
        // out before CloseClipboard, after which the handle may no longer be used.
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = FromWide(units);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    Window* window_ = nullptr;
};

// Text with every kind of line end goes on the clipboard with CRLF line ends, unit for unit.
TEST_F(Win32ClipboardTest, PutTextReadsBackWithCrlfLineEnds)
{
    // The lone LF after the title becomes CRLF, while the CRLF after "line one" stays a single
    // one. The escaped UTF-8 bytes are U+6587 and U+1F4C4; the second takes two UTF-16 units.
    const std::u16string text = ToClipboardText("# Title\nline one\r\nline two\n\xE6\x96\x87\xF0\x9F\x93\x84\n",
                                                WindowsWording().copiedLineEnds);
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.Open(window_));
    EXPECT_TRUE(clipboard.PutUnicodeText(text));
    clipboard.Close();
    EXPECT_EQ(ReadClipboardText(), u"# Title\r\nline one\r\nline two\r\n\u6587\U0001F4C4\r\n");

    // Empty text still counts as text: it replaces the earlier content and reads back as empty,
    // not as "<no text>".
    ASSERT_TRUE(clipboard.Open(window_));
    EXPECT_TRUE(clipboard.PutUnicodeText(u""));
    clipboard.Close();
    EXPECT_EQ(ReadClipboardText(), u"");
}

}  // namespace
}  // namespace quillory::win32::testing

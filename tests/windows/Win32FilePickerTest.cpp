/*
 * Shows the real file dialog and answers it from inside its own modal loop. Pick starts a timer on
 * the owner window and then blocks in Show; each tick looks for the dialog, and the first that
 * finds it records its owner and title and calls answerDialog_. A test therefore sets
 * answerDialog_ before Pick and checks the recorded values after it.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/Win32FilePicker.h"
#include "platform/win32/Win32WindowSystem.h"
#include "tests/windows/ThreadDialogs.h"

namespace quillory::win32::testing {
namespace {

constexpr UINT kLookTimer = 42;

// The picker is modal: its own loop runs the owner's timer, through which the test finds the
// dialog and answers it as a user would.
class Win32FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog is a COM object that needs a single-threaded apartment. S_FALSE, for a thread
        // already initialized, passes too and is likewise balanced by CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
        MainWindowOptions options;
        options.className = u"Quillory.Tests.PickerWindow";
        options.clientSize = {400, 300};
        window_ = windows_.CreateMainWindow(options, [this](Window& window, const WindowEvent& event) {
            WindowAnswer answer;
            answer.useDefault = event.kind == WindowEventKind::Other;
            if (event.kind != WindowEventKind::Timer) return answer;
            const HWND dialog = FindThreadDialog();
            // The dialog is not up yet; the timer keeps running and the next tick looks again.
            if (dialog == nullptr) return answer;
            // Stopped before the answer, so that a further tick cannot answer the dialog a second
            // time.
            window.StopTimer(kLookTimer);
            // Owner and title are read now because the dialog no longer exists once Show returns.
            dialogOwner_ = GetWindow(dialog, GW_OWNER);
            dialogTitle_ = WindowText(dialog);
            answerDialog_(dialog);
            return answer;
        });
        ASSERT_NE(window_, nullptr);
        window_->Show(ShowCommand::Normal);
    }

    void TearDown() override
    {
        if (window_ != nullptr) DestroyWindow(NativeWindowHandle(window_));
        CoUninitialize();
    }

    FilePickerRequest Request() const
    {
        FilePickerRequest request;
        request.owner = window_;
        request.title = u"Open Markdown files";
        request.filters = {{u"Markdown files", u"*.md;*.markdown;*.mdown;*.mkd"}, {u"All files", u"*.*"}};
        request.defaultExtension = u"md";
        return request;
    }

    // Shows the picker and returns how it completed; nothing when it did not complete exactly once.
    std::optional<FilePickerResult> Pick()
    {
        // Must start before Show, which does not return until the dialog has closed.
        window_->StartTimer(kLookTimer, 50);
        int completions = 0;
        FilePickerResult result;
        picker_.Show(Request(), [&](FilePickerResult completed) {
            ++completions;
            result = std::move(completed);
        });
        if (completions != 1) return std::nullopt;
        return result;
    }

    Win32WindowSystem windows_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    Window* window_ = nullptr;
    Win32FilePicker picker_;
    std::function<void(HWND)> answerDialog_;
    HWND dialogOwner_ = nullptr;
    std::u16string dialogTitle_;
};

TEST_F(Win32FilePickerTest, CancellingClosesThePickerWithoutAChoice)
{
    // Sends what a click on Cancel sends. Posting lets the timer handler return before the dialog
    // starts to close.
    answerDialog_ = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
    const std::optional<FilePickerResult> result = Pick();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, FilePickerOutcome::Closed);
    EXPECT_TRUE(result->paths.empty());
    EXPECT_EQ(dialogOwner_, NativeWindowHandle(window_));
    EXPECT_EQ(dialogTitle_, u"Open Markdown files");
}

}  // namespace
}  // namespace quillory::win32::testing

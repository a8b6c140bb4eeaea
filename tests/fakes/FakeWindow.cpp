#include "tests/fakes/FakeWindow.h"

#include "base/TextConversion.h"

namespace quillory::testing {

void FakeWindow::SetTitle(std::u16string_view text)
{
    title = text;
    Record("title " + WideToUtf8(text));
}

void FakeWindow::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    Record("start-timer " + std::to_string(id) + " " + std::to_string(milliseconds));
}

void FakeWindow::StopTimer(std::uint32_t id) { Record("stop-timer " + std::to_string(id)); }

void FakeWindow::Post(AppMessage message)
{
    Record(message == AppMessage::OpenPendingPaths ? "post open-pending-paths" : "post recreate-webview");
}

void FakeWindow::RestoreAndBringToFront() { Record("restore-and-bring-to-front"); }

void FakeWindow::SetDarkTitleBar(bool dark) { Record(dark ? "dark-title-bar on" : "dark-title-bar off"); }

void FakeWindow::ShowMessageBox(std::u16string_view text, std::u16string_view caption)
{
    Record("message-box " + WideToUtf8(caption) + ": " + WideToUtf8(text));
}

void FakeWindow::Show(ShowCommand command)
{
    static constexpr const char* names[] = {"normal", "minimized", "maximized"};
    Record(std::string("show ") + names[static_cast<int>(command)]);
    minimized = command == ShowCommand::Minimized;
    WindowEvent resized;
    resized.kind = WindowEventKind::Resized;
    resized.minimized = minimized;
    Raise(resized);
}

void FakeWindow::MoveTo(WindowRect outer)
{
    Record("move " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " " +
           std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top));
    WindowEvent resized;
    resized.kind = WindowEventKind::Resized;
    Raise(resized);
}

WindowAnswer FakeWindow::Raise(const WindowEvent& event)
{
    if (!handler) return {};
    return handler(*this, event);
}

void FakeWindow::Record(std::string call)
{
    if (journal != nullptr) journal->push_back("window." + call);
    calls.push_back(std::move(call));
}

}  // namespace quillory::testing

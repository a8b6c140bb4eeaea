/*
 * Plays the platform's window system for tests: creation fills in the one window member and hands
 * out its address, so that window lives as long as this object. Creation, loop and quit are
 * entered in the shared log. The loop never waits; it calls its script once and returns the code
 * Quit stored.
 */
#include "tests/fakes/FakeWindowSystem.h"

#include "base/TextConversion.h"

namespace quillory::testing {

Window* FakeWindowSystem::CreateMainWindow(const MainWindowOptions& options, WindowEventHandler handler)
{
    const Colour& c = options.background;
    log_.push_back("windows.create " + WideToUtf8(options.className) + " \"" + WideToUtf8(options.title) + "\" " +
                   std::to_string(options.clientSize.width) + "x" + std::to_string(options.clientSize.height) +
                   " background " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                   std::to_string(c.blue) + " icon " + std::to_string(options.iconResource));
    if (failCreation) return nullptr;
    created = true;
    window.size = options.clientSize;
    window.handler = std::move(handler);
    // A system reports the first size while the window is being created.
    WindowEvent resized;
    resized.kind = WindowEventKind::Resized;
    // Size and handler have to be set before this, as the event arrives before the caller has the
    // pointer.
    window.Raise(resized);
    return &window;
}

int FakeWindowSystem::RunEventLoop()
{
    log_.push_back("windows.run-loop");
    if (whileRunning) whileRunning(window);
    // Without a Quit during the script the result is -1.
    return quitCode.value_or(-1);
}

void FakeWindowSystem::Quit(int exitCode)
{
    log_.push_back("windows.quit " + std::to_string(exitCode));
    quitCode = exitCode;
}

}  // namespace quillory::testing

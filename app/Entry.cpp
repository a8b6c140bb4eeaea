#include "app/Entry.h"

#include <utility>

#include "app/CommandLine.h"
#include "app/ExecutablePath.h"
#include "app/SingleInstance.h"
#include "state/QuilloryApp.h"

namespace quillory {

namespace {

constexpr std::u16string_view kApplicationId = u"Quillory.Reader";
constexpr int kExitHandedOff = 0;
constexpr int kExitNoWindow = 1;

// The thread's component services, shut down only after the application object is gone, so that
// no web-view reference outlives them.
class ComponentServices {
public:
    explicit ComponentServices(ProcessSetup& process) : process_(process) {}
    ComponentServices(const ComponentServices&) = delete;
    ComponentServices& operator=(const ComponentServices&) = delete;
    ~ComponentServices()
    {
        if (initialized_) process_.UninitializeComponentServices();
    }

    // A failure does not stop the start; there is just nothing to shut down.
    void Initialize() { initialized_ = process_.InitializeComponentServices(); }

private:
    ProcessSetup& process_;
    bool initialized_ = false;
};

// Settings are loaded before the window exists, so its first background is already the stored
// theme's. The view starts hidden with a minimized window, whose restore starts the timer.
int RunPrimary(Platform& platform, std::vector<std::u16string> paths, ShowCommand show)
{
    ComponentServices componentServices(platform.process);
    QuilloryApp app(platform, GetExecutableFolder(platform), std::move(paths));
    app.LoadSettings();
    componentServices.Initialize();
    platform.process.SetApplicationId(kApplicationId);
    if (!app.CreateMainWindow(show)) return kExitNoWindow;

    app.OpenPaths(std::exchange(app.pendingPaths, {}));
    app.InitializeWebView();
    if (!app.minimized) app.hwnd->StartTimer(Window::kFileWatchTimer, Window::kFileWatchMilliseconds);
    return platform.windowSystem.RunEventLoop();
}

}  // namespace

int RunQuillory(Platform& platform, const std::vector<std::u16string>& arguments, ShowCommand show)
{
    platform.process.EnablePerMonitorDpiAwareness();
    std::vector<std::u16string> paths = CollectCommandLinePaths(arguments);
    const InstanceDecision decision = DecideInstance(platform, paths);
    if (decision.handedOff) return kExitHandedOff;
    return RunPrimary(platform, std::move(paths), show);
}

}  // namespace quillory

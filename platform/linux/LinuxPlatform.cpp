#include "platform/linux/LinuxPlatform.h"

#include <chrono>

#include "platform/chromium/ChromiumProcess.h"
#include "platform/chromium/HostMessageFile.h"
#include "platform/linux/X11Windows.h"
#include "platform/posix/PathText.h"

namespace quillory::linux_platform {

LinuxPlatform::LinuxPlatform(const LinuxOptions& options)
    : singleInstance_(loop_,
                      [this](const CopyData& data) -> std::intptr_t {
                          chromium::ChromiumWindow* window = windows_.MainWindow();
                          return window != nullptr ? window->DeliverCopyData(data) : 0;
                      }),
      runtime_(chromium_, windows_, loop_, [this](std::u16string_view folder) { return ChooseProfile(folder); }),
      picker_(loop_, {[](const Window*) { return BrowserWindowOnX11(); },
                      [this](pid_t picker, unsigned long owner) { AttachPicker(picker, owner); }}),
      signals_(loop_, [this] { windows_.CloseMainWindow(); }),
      platform_{files_, settings_, clock_,   environment_,    user_,    runtime_,      clipboard_,
                links_, picker_,   windows_, singleInstance_, process_, LinuxWording()}
{
    // A reader killed while its page read a large message left a copy of the document behind.
    chromium::HostMessageFile::RemoveLeftFiles();
    platform_.isolatedRunner = &renderer_;
    if (!chromium::ShouldRunHeadless()) {
        const std::string folder = posix::PathBytesFromWide(user_.ExecutableFolder().value_or(u""));
        windowIcon_ = std::make_unique<X11WindowIcon>(loop_, X11WindowIcon::ReadReaderIcons(folder));
    }
    if (options.screenshotFile) {
        screenshot_ =
            std::make_unique<chromium::ChromiumScreenshot>(loop_, *options.screenshotFile, [this](bool written) {
                if (written) {
                    windows_.CloseMainWindow();
                } else {
                    windows_.FailMainWindow();
                }
            });
        windows_.SetViewObserver(
            [this](const std::shared_ptr<chromium::ChromiumWebView>& view) { screenshot_->Watch(view); });
    }
}

// One browser profile per executable, used only by the process that owns the executable's lock:
// the browser refuses a profile another browser has open, so a primary without the lock (its
// wait for the owner ran out) gets a temporary one of its own.
std::u16string LinuxPlatform::ChooseProfile(std::u16string_view userDataFolder)
{
    if (const std::optional<std::string> owned = singleInstance_.OwnedLockFileName()) {
        return std::u16string(userDataFolder) + u"/" + posix::WideFromPathBytes(*owned);
    }
    if (!unownedProfile_) unownedProfile_.emplace("quillory-profile", std::chrono::seconds(1));
    return posix::WideFromPathBytes(unownedProfile_->Path().string());
}

// The picker's window shows a moment after its program starts: it is looked for every 100 ms, for
// at most 10 s, and made to belong to the reader's window once found.
void LinuxPlatform::AttachPicker(pid_t picker, unsigned long owner)
{
    if (attachTimer_ != 0) loop_.CancelTimer(attachTimer_);
    attachTries_ = 0;
    attachTimer_ = loop_.AddTimer(std::chrono::milliseconds(100), true, [this, picker, owner] {
        if (MakeTransientOnX11(picker, owner) || ++attachTries_ >= 100) {
            loop_.CancelTimer(attachTimer_);
            attachTimer_ = 0;
        }
    });
}

}  // namespace quillory::linux_platform

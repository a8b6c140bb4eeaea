#include "platform/windows/WindowsPlatform.h"

namespace quillory::windows_platform {

namespace {

// As on Linux: long enough to take in a run of zoom steps, short enough that a save is never
// far behind.
constexpr std::chrono::milliseconds kSettingsSaveDelay{200};

}  // namespace

WindowsPlatform::WindowsPlatform(HINSTANCE instance, int showCommand)
    : timers_(instance),
      settings_(timers_, registry_, kSettingsSaveDelay),
      windows_(instance, showCommand),
      renderer_(instance),
      platform_{files_, settings_, clock_,   environment_,    user_,    runtime_,        clipboard_,
                links_, picker_,   windows_, singleInstance_, process_, WindowsWording()}
{
    platform_.isolatedRunner = &renderer_;
}

}  // namespace quillory::windows_platform

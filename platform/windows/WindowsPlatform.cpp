#include "platform/windows/WindowsPlatform.h"

namespace quillory::windows_platform {

WindowsPlatform::WindowsPlatform(HINSTANCE instance, int showCommand)
    : windows_(instance, showCommand), renderer_(instance), platform_{files_,          settings_,       clock_,
                                                                      environment_,    user_,           runtime_,
                                                                      clipboard_,      links_,          picker_,
                                                                      windows_,        singleInstance_, process_,
                                                                      WindowsWording()}
{
    platform_.isolatedRunner = &renderer_;
}

}  // namespace quillory::windows_platform

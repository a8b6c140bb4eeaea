#pragma once

#include "platform/ProcessSetup.h"

namespace quillory::win32 {

// DPI awareness, the thread's COM apartment and the taskbar's application id.
class Win32ProcessSetup final : public ProcessSetup {
public:
    void EnablePerMonitorDpiAwareness() override;
    bool InitializeComponentServices() override;
    void UninitializeComponentServices() override;
    void SetApplicationId(std::u16string_view id) override;
};

}  // namespace quillory::win32

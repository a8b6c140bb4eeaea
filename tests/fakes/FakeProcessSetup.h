/*
 * Stands in for process-wide start-up by turning each step into a log line and doing nothing to
 * the real process.
 */
#pragma once

#include "base/TextConversion.h"
#include "platform/ProcessSetup.h"
#include "tests/fakes/FakeWebView.h"

namespace quillory::testing {

// Records the process-wide steps into the shared log, so their order against the rest shows.
class FakeProcessSetup final : public ProcessSetup {
public:
    explicit FakeProcessSetup(CallLog& log) : log_(log) {}
    bool componentServicesStart = true;

    void EnablePerMonitorDpiAwareness() override { log_.push_back("process.dpi-awareness"); }
    bool InitializeComponentServices() override
    {
        // A failed start is logged under its own name, so a test can tell it from a successful one
        // and check whether components-off follows.
        log_.push_back(componentServicesStart ? "process.components-on" : "process.components-failed");
        return componentServicesStart;
    }
    void UninitializeComponentServices() override { log_.push_back("process.components-off"); }
    void SetApplicationId(std::u16string_view id) override { log_.push_back("process.app-id " + WideToUtf8(id)); }

private:
    CallLog& log_;
};

}  // namespace quillory::testing

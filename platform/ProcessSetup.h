#pragma once

#include <string_view>

namespace quillory {

// Process-wide settings some systems want before the first window. Where a step means nothing it
// does nothing, so an adapter overrides only what its system has.
class ProcessSetup {
public:
    virtual ~ProcessSetup() = default;
    // Each window follows its own display's DPI.
    virtual void EnablePerMonitorDpiAwareness() {}
    // The component services the web view needs on this thread; true when they must be shut down.
    virtual bool InitializeComponentServices() { return false; }
    virtual void UninitializeComponentServices() {}
    // The name the taskbar groups the program's windows under.
    virtual void SetApplicationId(std::u16string_view /*id*/) {}
};

}  // namespace quillory

#pragma once

#include <memory>
#include <string_view>

namespace quillory {

// The embedded browser, in three counted parts: the environment that creates controllers, the
// controller that places the view in the window, and the view that shows the reader page.

class WebViewEnvironment {
public:
    virtual ~WebViewEnvironment() = default;
};

class WebViewController {
public:
    virtual ~WebViewController() = default;
};

class WebView {
public:
    virtual ~WebView() = default;
    // Posts one JSON message (valid UTF-8) that the page receives as a parsed object.
    virtual void PostWebMessageAsJson(std::string_view json) = 0;
};

}  // namespace quillory

#pragma once

#include <memory>

#include "app/QuilloryApp.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory::testing {

// An application with a window and no view yet, whose window calls are written into the runtime's
// log, so that one sequence orders message boxes against the web-view calls.
struct WebViewHarness {
    explicit WebViewHarness(PathSyntax syntax = PathSyntax::Windows)
        : fakes(syntax), app(fakes.platform, u"C:\\Program\\Quillory", {})
    {
        app.hwnd = &window;
        window.journal = &fakes.webViewRuntime.log;
        fakes.user.localAppData = u"C:\\Users\\Ann\\AppData\\Local";
    }

    // The whole start-up against a runtime that answers each request at once.
    void Start()
    {
        app.InitializeWebView();
        fakes.webViewRuntime.CompleteAll();
    }

    CallLog& Log() { return fakes.webViewRuntime.log; }
    FakeWebViewController& Controller() { return *fakes.webViewRuntime.environment->controller; }
    FakeWebView& View() { return *Controller().view; }

    FakePlatform fakes;
    FakeWindow window;
    QuilloryApp app;
};

}  // namespace quillory::testing

#pragma once

#include <memory>
#include <string>

#include "state/QuilloryApp.h"
#include "tests/fakes/FakePlatform.h"

namespace quillory::testing {

// An application with a window and no view yet, whose window calls are written into the runtime's
// log, so that one sequence orders message boxes against the web-view calls.
struct WebViewHarness {
    WebViewHarness() : app(fakes.platform, u"C:\\Program\\Quillory", {}) { Attach(u"C:\\Users\\Ann\\AppData\\Local"); }
    // On a real file system, where `folder` stands for both the program's and the user's folder.
    WebViewHarness(FileSystem& realFiles, const std::u16string& folder)
        : fakes(realFiles), app(fakes.platform, folder, {})
    {
        Attach(folder);
    }

    // The whole start-up against a runtime that answers each request at once.
    void Start()
    {
        app.InitializeWebView();
        fakes.webViewRuntime.CompleteAll();
    }

    void Attach(const std::u16string& localAppData)
    {
        app.hwnd = &window;
        window.journal = &fakes.webViewRuntime.log;
        fakes.user.localAppData = localAppData;
    }

    CallLog& Log() { return fakes.webViewRuntime.log; }
    FakeWebViewController& Controller() { return *fakes.webViewRuntime.environment->controller; }
    FakeWebView& View() { return *Controller().view; }

    FakePlatform fakes;
    FakeWindow window;
    QuilloryApp app;
};

}  // namespace quillory::testing

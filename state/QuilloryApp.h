#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DocumentBytes.h"
#include "platform/Platform.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "state/DocumentTab.h"
#include "state/PendingLoad.h"
#include "state/SettingValues.h"

namespace quillory {

// All mutable state of the running reader, and every operation on it. Exactly one exists per
// process, owned by the entry; the window and the web-view handlers hold plain pointers to it.
// Fields are declared in construction order and destroyed in reverse. The operations are defined
// by the subsystems above this folder, each group in the files its comment names (the constructor
// and SetMinimized in app/).
class QuilloryApp {
public:
    QuilloryApp(Platform& instance, std::u16string executableFolder, std::vector<std::u16string> pendingPaths);
    QuilloryApp(const QuilloryApp&) = delete;
    QuilloryApp& operator=(const QuilloryApp&) = delete;

    // settings/SettingsPersistence.cpp, settings/InterfaceLanguage.cpp
    void LoadSettings();
    void SaveSettings();
    [[nodiscard]] std::string_view InterfaceLanguage() const;

    // tabs/Tabs.cpp
    void OpenPaths(const std::vector<std::u16string>& paths);
    void ActivateTab(std::uint32_t id);
    void CloseTab(std::uint32_t id);
    void ShowActiveTab();
    void UpdateWindowTitle();
    DocumentTab* FindTab(std::uint32_t id);
    // tabs/DocumentFolders.cpp
    void AcquireDocumentFolder(DocumentTab& tab);
    void ReleaseDocumentFolder(DocumentTab& tab);
    [[nodiscard]] const DocumentFolder* FindDocumentFolder(std::uint32_t id) const;

    // tabs/TabLoading.cpp: loading a tab's file, its render apart, and the render ahead of the page
    void LoadTab(DocumentTab& tab, bool isRefresh);
    void FinishLoadTab(DocumentTab& tab, bool isRefresh, const FileStamp& stamp, LoadedDocument& document);
    void OnDocumentRendered(std::uint64_t generation, IsolatedOutcome outcome);
    // Before the page is ready: reads and renders the active tab's file while the browser starts.
    void RenderActiveTabAhead();
    [[nodiscard]] bool RenderedAheadFrom(const DocumentTab& tab, const FileStamp& stamp) const;
    bool TakeLoadRenderedAhead(DocumentTab& tab, bool isRefresh);
    void RenderPendingLoad(IsolatedRunner& runner, DocumentBytes bytes);
    void FinishRenderedLoad(PendingLoad load, IsolatedOutcome outcome);
    // Sends a warning after the active tab's load, which may still be rendering.
    void SendStatusAfterLoad(std::u16string_view message);
    // tabs/FileWatching.cpp
    void PollActiveTab();

    // protocol/PageMessages.cpp: messages to the page
    void PostToPage(std::string_view message);
    void PostToPage(HtmlBuffer message);
    void SendTabs();
    void SendEmpty();
    void SendDocument(const DocumentTab& tab, LoadedDocument& document);
    void SendError(const DocumentTab& tab, std::u16string_view message);
    void SendStatus(std::u16string_view message, std::string_view tone = "info");
    void SendCopied(std::uint32_t requestId, bool ok);
    void SendZoom();
    void SendHost();
    void SendTheme();

    // protocol/Commands.cpp: commands from the page
    void OnWebMessage(const std::u16string& message);

    // webview/WebViewStartup.cpp: the web view's start-up and its completions
    void InitializeWebView();
    void UpdateWebViewBounds();
    void NavigateToReaderPage();
    HResult OnEnvironmentCreated(HResult result, std::shared_ptr<WebViewEnvironment> created);
    HResult OnControllerCreated(HResult result, std::shared_ptr<WebViewController> created);
    // webview/WebViewConfiguration.cpp: settings, filters and handlers that act on the application
    void ConfigureWebView();
    // webview/ProcessFailure.cpp
    void HandleProcessFailed(ProcessFailedArgs& args);
    void NoteDocumentOnFailedPage();
    void RecreateWebView();
    // webview/DocumentResource.cpp
    void ServeDocumentResource(WebResourceRequestedArgs& args);

    // app/MainWindow.cpp, app/MainWindowMessages.cpp: the main window and its events;
    // app/HandOffReceive.cpp: the hand-off from later launches
    bool CreateMainWindow(ShowCommand show);
    WindowAnswer HandleWindowMessage(const WindowEvent& event);
    bool ReceiveHandOff(const CopyData* data);
    void ApplyWindowTheme();

    // documents/CopySource.cpp, documents/LinkFollowing.cpp, tabs/OpenDialog.cpp: commands carried
    // out for the page
    void CopySource(std::u16string_view argument);
    bool PutTextOnClipboard(std::u16string_view text);
    void OpenLink(std::u16string_view target, bool inActiveTab);
    void OpenLinkedDocument(std::u16string_view path, bool inActiveTab);
    void ShowOpenDialog();
    bool filePickerOpen = false;  // from ShowOpenDialog until the picker completes

    Platform& instance;
    Window* hwnd = nullptr;
    std::u16string executableFolder;
    std::vector<std::u16string> pendingPaths;
    std::shared_ptr<WebViewEnvironment> environment;
    std::shared_ptr<WebViewController> controller;
    std::shared_ptr<WebView> webView;
    std::vector<DocumentTab> tabs;
    std::optional<PendingLoad> pendingLoad;
    std::uint64_t loadGeneration = 0;
    std::vector<DocumentFolder> documentFolders;
    std::uint32_t activeTabId = 0;
    std::uint32_t nextTabId = 1;
    std::uint32_t nextFolderId = 1;
    bool pageReady = false;
    bool browserStarting = false;      // the web view's environment has been asked for
    bool readerPageRequested = false;  // the current view has been sent to the reader page
    bool minimized = false;
    bool themeChangePending = false;
    std::uint64_t failureWindowStart = 0;
    std::uint32_t failureCount = 0;
    // The document on screen when the page's renderer last failed: tab (0 = none) and version.
    std::uint32_t pageFailureTabId = 0;
    FileStamp pageFailureStamp;
    Theme theme = Theme::System;
    double zoomFactor = 1.0;
    TextWidth textWidth = TextWidth::Narrow;
    LanguageSetting language = LanguageSetting::System;
    std::string systemLanguage;

private:
    void SetMinimized(bool requested);
};

}  // namespace quillory

#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/WebView.h"

namespace quillory::chromium {

// The event arguments the view raises: plain records that remember what the handler decided.

class ChromiumWebMessageArgs final : public WebMessageReceivedArgs {
public:
    explicit ChromiumWebMessageArgs(std::string_view json) : json_(json) {}
    bool TryGetWebMessageAsString(std::u16string& message) const override;

private:
    std::string_view json_;
};

class ChromiumNavigationArgs final : public NavigationStartingArgs {
public:
    explicit ChromiumNavigationArgs(std::u16string uri) : uri_(std::move(uri)) {}
    [[nodiscard]] std::u16string Uri() const override { return uri_; }
    void Cancel() override { cancelled_ = true; }
    [[nodiscard]] bool Cancelled() const { return cancelled_; }

private:
    std::u16string uri_;
    bool cancelled_ = false;
};

// Whatever the handler says, no window opens: the page's attempt was stopped before it was reported.
class ChromiumNewWindowArgs final : public NewWindowRequestedArgs {
public:
    void SetHandled() override {}
};

// Downloads are refused by the browser itself; the handler is told, and its answer changes nothing.
class ChromiumDownloadArgs final : public DownloadStartingArgs {
public:
    void Cancel() override {}
};

class ChromiumProcessFailedArgs final : public ProcessFailedArgs {
public:
    explicit ChromiumProcessFailedArgs(ProcessFailedKind kind) : kind_(kind) {}
    [[nodiscard]] ProcessFailedKind Kind() const override { return kind_; }

private:
    ProcessFailedKind kind_;
};

// A response the core made: a status, a reason, its headers as "Name: value" lines and the open
// body file, read when the response is sent.
class ChromiumResourceResponse final : public WebResourceResponse {
public:
    ChromiumResourceResponse(std::unique_ptr<ReadableFile> file, std::int32_t code, std::string lines)
        : body(std::move(file)), status(code), headers(std::move(lines))
    {
    }
    std::unique_ptr<ReadableFile> body;
    std::int32_t status;
    std::string headers;
};

class ChromiumResourceArgs final : public WebResourceRequestedArgs {
public:
    ChromiumResourceArgs(std::u16string uri, std::u16string method) : uri_(std::move(uri)), method_(std::move(method))
    {
    }
    [[nodiscard]] std::u16string Uri() const override { return uri_; }
    [[nodiscard]] std::u16string Method() const override { return method_; }
    void SetResponse(std::shared_ptr<WebResourceResponse> response) override { response_ = std::move(response); }
    [[nodiscard]] std::shared_ptr<ChromiumResourceResponse> Response() const
    {
        return std::dynamic_pointer_cast<ChromiumResourceResponse>(response_);
    }

private:
    std::u16string uri_;
    std::u16string method_;
    std::shared_ptr<WebResourceResponse> response_;
};

// Handlers may close the view or add handlers while they run, so each event goes to a copy of the
// list, and stops once the view is closed.
template <typename Args, typename View>
void Raise(const std::vector<WebViewHandler<Args>>& handlers, std::type_identity_t<Args>& args, const View& view)
{
    const auto copy = handlers;  // NOLINT(performance-unnecessary-copy-initialization)
    for (const auto& handler : copy) {
        if (view.CurrentState() == View::State::Closed) return;
        handler(args);
    }
}

}  // namespace quillory::chromium

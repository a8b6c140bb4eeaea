#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/webview2/WebView2Sdk.h"

namespace quillory::webview2 {

// The completion of one asynchronous SDK request, delivered to the core at most once. A request
// that fails when it is made never delivers, even when the SDK also called its handler; a handler
// called while the request is still being made is held until the request has returned, so that
// the caller always learns first whether the request was accepted.
template <typename Result>
class PendingRequest {
public:
    using Deliver = std::function<HRESULT(HRESULT, Result)>;

    explicit PendingRequest(Deliver deliver) : deliver_(std::move(deliver)) {}

    // From the SDK's completion handler.
    HRESULT Complete(HRESULT result, Result value)
    {
        if (finished_) return S_OK;
        if (requesting_) {
            early_.emplace(result, std::move(value));
            return S_OK;
        }
        return Finish(result, std::move(value));
    }

    // Once the request call has returned; gives back its result.
    HRESULT Requested(HRESULT result)
    {
        requesting_ = false;
        if (FAILED(result)) {
            finished_ = true;
            early_.reset();
            deliver_ = nullptr;
            return result;
        }
        if (early_) {
            auto [earlyResult, earlyValue] = std::move(*early_);
            early_.reset();
            Finish(earlyResult, std::move(earlyValue));
        }
        return result;
    }

private:
    // The core's function is let go once it has run, and with it whatever it holds.
    HRESULT Finish(HRESULT result, Result value)
    {
        finished_ = true;
        Deliver deliver = std::move(deliver_);
        deliver_ = nullptr;
        return deliver(result, std::move(value));
    }

    Deliver deliver_;
    bool requesting_ = true;
    bool finished_ = false;
    std::optional<std::pair<HRESULT, Result>> early_;
};

}  // namespace quillory::webview2

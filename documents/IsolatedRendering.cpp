#include "documents/IsolatedRendering.h"

#include <utility>

namespace quillory {

namespace {

// A job's status, with the failure sentence as its output when it failed.
enum RenderStatus : std::uint32_t { kRendered = 0, kRenderedWithMermaid = 1, kRenderFailed = 2 };

std::uint32_t RenderJob(DocumentBytes bytes, HtmlBuffer& output)
{
    RenderResult rendered = RenderMarkdown(std::move(bytes));
    if (!rendered.ok) {
        if (!output.Append(rendered.error.data(), rendered.error.size())) output.Release();
        return kRenderFailed;
    }
    output = std::move(rendered.html);
    return rendered.hasMermaid ? kRenderedWithMermaid : kRendered;
}

}  // namespace

// md4c renders ordinary text at well over 50 MiB a second, so a realistic document of the largest
// size (32 MiB) needs under a second; only inputs that drive md4c's worst cases come near this.
std::uint64_t RenderCpuBudgetMilliseconds(std::size_t inputSize)
{
    constexpr std::uint64_t kBase = 2000;
    constexpr std::uint64_t kPerMebibyte = 100;
    return kBase + kPerMebibyte * inputSize / (1024 * 1024);
}

IsolatedJob MakeRenderJob(DocumentBytes bytes) { return IsolatedJob{&RenderJob, std::move(bytes)}; }

// A job that was stopped, crashed or could not report is a document that cannot be parsed.
RenderResult RenderResultOf(IsolatedOutcome outcome)
{
    RenderResult result;
    if (outcome.finished && (outcome.status == kRendered || outcome.status == kRenderedWithMermaid)) {
        result.ok = true;
        result.html = std::move(outcome.output);
        result.hasMermaid = outcome.status == kRenderedWithMermaid;
        return result;
    }
    if (outcome.finished && outcome.status == kRenderFailed && !outcome.output.empty()) {
        result.error = outcome.output.view();
        return result;
    }
    result.error = MarkdownParseFailure;
    return result;
}

}  // namespace quillory

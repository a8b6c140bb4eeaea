#pragma once

#include <cstddef>
#include <cstdint>

#include "base/DocumentBytes.h"
#include "documents/MarkdownRendering.h"
#include "platform/IsolatedRunner.h"

namespace quillory {

// The processor time a render of `inputSize` bytes may take before it is stopped as a failure.
std::uint64_t RenderCpuBudgetMilliseconds(std::size_t inputSize);

// RenderMarkdown as a job for an IsolatedRunner, and its outcome back as a render's result.
IsolatedJob MakeRenderJob(DocumentBytes bytes);
RenderResult RenderResultOf(IsolatedOutcome outcome);

}  // namespace quillory

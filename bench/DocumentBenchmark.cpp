// Loading and rendering a document against bare md4c on the same bytes, in one run.
//
//   quillory_document_bench            run the benchmarks, then print ratios and peak memory
//
// Ratios compare each measurement with bare md_html on the same corpus document, so they hold
// on any machine. Peak memory is measured in a fresh child process from the kernel's high-water
// mark of its resident set.

#include <benchmark/benchmark.h>
#include <md4c-html.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/CorpusGenerator.h"
#include "documents/LoadedDocument.h"
#include "documents/MarkdownRendering.h"
#include "documents/TextConversion.h"
#include "documents/Utf8Validation.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixFileSystem.h"

namespace quillory::bench {
namespace {

constexpr std::size_t kSmall = 1 << 20;
constexpr std::size_t kLarge = 32 << 20;

struct Corpus {
    std::string text;
    std::filesystem::path file;
};

const Corpus& CorpusOf(std::size_t size)
{
    static std::map<std::size_t, Corpus> corpora;
    Corpus& corpus = corpora[size];
    if (corpus.text.empty()) {
        corpus.text = GenerateCorpus(size);
        corpus.file = std::filesystem::temp_directory_path() /
                      ("quillory-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size) + ".md");
        std::ofstream(corpus.file, std::ios::binary).write(corpus.text.data(), static_cast<std::streamsize>(size));
    }
    return corpus;
}

void RemoveCorpusFiles()
{
    for (const std::size_t size : {kSmall, kLarge}) std::filesystem::remove(CorpusOf(size).file);
}

void BareMdHtml(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const DocumentBytes bytes = DocumentBytes::FromText(CorpusOf(size).text);
    for (auto _ : state) {
        // What any caller of md_html does: a fresh string that grows as the HTML arrives.
        std::string html;
        md_html(bytes.data(), static_cast<MD_SIZE>(bytes.size()),
                [](const MD_CHAR* text, MD_SIZE n, void* out) { static_cast<std::string*>(out)->append(text, n); },
                &html, MarkdownParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void ValidateUtf8(benchmark::State& state)
{
    const std::string& text = CorpusOf(static_cast<std::size_t>(state.range(0))).text;
    for (auto _ : state) benchmark::DoNotOptimize(IsValidUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Render(benchmark::State& state)
{
    const std::string& text = CorpusOf(static_cast<std::size_t>(state.range(0))).text;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentBytes bytes = DocumentBytes::FromText(text);
        state.ResumeTiming();
        RenderResult result = RenderMarkdown(std::move(bytes));
        benchmark::DoNotOptimize(result.html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Load(benchmark::State& state)
{
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    posix::PosixFileSystem files;
    const std::u16string path = posix::WideFromPathBytes(corpus.file.string());
    for (auto _ : state) {
        LoadedDocument document = LoadDocument(files, path);
        if (!document.ok) state.SkipWithError("the corpus document did not load");
        benchmark::DoNotOptimize(document.html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BareMdHtml)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidateUtf8)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(Render)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// Remembers each run's time per iteration by name, besides printing it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0) seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

long StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::strtol(line.c_str() + std::strlen(name), nullptr, 10);
    }
    return -1;
}

// In a fresh process: reset the resident-set high-water mark, load the document once, and report
// how far the peak rose above where it started, in kB.
int MeasurePeak(const char* path)
{
    posix::PosixFileSystem files;
    const std::u16string widePath = posix::WideFromPathBytes(path);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusField("VmRSS:");
    const LoadedDocument document = LoadDocument(files, widePath);
    const long peak = StatusField("VmHWM:");
    std::printf("%ld\n", document.ok ? peak - before : -1);
    return 0;
}

double PeakRatio(const Corpus& corpus)
{
    const std::string command =
        std::filesystem::read_symlink("/proc/self/exe").string() + " --peak-memory '" + corpus.file.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    long kilobytes = -1;
    if (child == nullptr || std::fscanf(child, "%ld", &kilobytes) != 1) kilobytes = -1;
    if (child != nullptr) ::pclose(child);
    return kilobytes < 0 ? -1.0 : static_cast<double>(kilobytes) * 1024.0 / static_cast<double>(corpus.text.size());
}

}  // namespace
}  // namespace quillory::bench

int main(int argc, char** argv)
{
    using namespace quillory::bench;
    if (argc == 3 && std::string(argv[1]) == "--peak-memory") return MeasurePeak(argv[2]);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto ratio = [&](const std::string& name, std::size_t size) {
        const std::string suffix = "/" + std::to_string(size);
        const double base = reporter.seconds["BareMdHtml" + suffix];
        const double measured = reporter.seconds[name + suffix];
        return base > 0 && measured > 0 ? measured / base : -1.0;
    };
    std::printf("\nRatios to bare md_html on the same document (lower is better):\n");
    for (const std::size_t size : {kSmall, kLarge}) {
        std::printf("  %2zu MiB  IsValidUtf8 %.3f x (target 0.05)   RenderMarkdown %.3f x   LoadDocument %.3f x (target 1.10)\n",
                    size >> 20, ratio("ValidateUtf8", size), ratio("Render", size), ratio("Load", size));
    }
    std::printf("Peak memory of LoadDocument above the process baseline, as a multiple of the document size "
                "(target 2.6):\n  32 MiB  %.2f x\n",
                PeakRatio(CorpusOf(kLarge)));
    RemoveCorpusFiles();
    benchmark::Shutdown();
    return 0;
}

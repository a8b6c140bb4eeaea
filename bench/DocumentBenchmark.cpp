// Loading, rendering and sending a document to the page against bare md4c on the same bytes, in
// one run.
//
//   quillory_document_bench            run the benchmarks, then print ratios and peak memory
//   quillory_document_bench --write-corpus BYTES FILE.md [FILE.html]
//                                      write the corpus document of that size (and its rendered
//                                      HTML fragment) for the benchmark of the whole program, and
//                                      print bare md_html's median time on it in milliseconds
//
// Ratios compare each measurement with bare md_html on the same corpus document, so they hold
// on any machine. Peak memory is measured in a fresh child process from the kernel's high-water
// mark of its resident set.

#include <benchmark/benchmark.h>
#include <md4c-html.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/TextConversion.h"
#include "base/Utf8Validation.h"
#include "bench/CorpusGenerator.h"
#include "documents/DocumentLoading.h"
#include "documents/IsolatedRendering.h"
#include "documents/MarkdownRendering.h"
#include "platform/SystemWording.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/ForkedRunner.h"
#include "platform/posix/JsonSettingsStore.h"
#include "platform/posix/LargePages.h"
#include "platform/posix/PathText.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixUserSystem.h"
#include "protocol/JsonString.h"
#include "state/QuilloryApp.h"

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
    // md4c's own cost alone: its output goes into one buffer reserved (and touched) once.
    std::string html;
    html.reserve(size * 2);
    for (auto _ : state) {
        html.clear();
        md_html(
            bytes.data(), static_cast<MD_SIZE>(bytes.size()),
            [](const MD_CHAR* text, MD_SIZE n, void* out) { static_cast<std::string*>(out)->append(text, n); }, &html,
            MarkdownParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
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

// The loop and the runner of the render apart, made once when the benchmark starts, as the
// program makes them at start-up: the worker is forked while this process is small, and kept from
// one case and repetition to the next, as the program keeps it from one document to the next.
struct Apart {
    posix::EventLoop loop;
    posix::ForkedRunner runner{loop};
};

Apart& ApartRunner()
{
    static Apart apart;
    return apart;
}

// LoadDocument as the program runs it: the file read here, rendered in the worker process, and
// the HTML taken back when the loop sees the job end.
LoadedDocument LoadDocumentApart(posix::PosixFileSystem& files, const std::u16string& path)
{
    posix::EventLoop& loop = ApartRunner().loop;
    LoadedDocument document;
    DocumentBytes bytes;
    if (!ReadDocumentToLoad(files, path, document, bytes)) return document;
    const std::uint64_t budget = RenderCpuBudgetMilliseconds(bytes.size());
    auto task = ApartRunner().runner.Run(MakeRenderJob(std::move(bytes)), budget, [&](IsolatedOutcome outcome) {
        TakeRenderedDocument(document, RenderResultOf(std::move(outcome)));
        loop.Quit();
    });
    loop.Run();
    return document;
}

void LoadApart(benchmark::State& state)
{
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    posix::PosixFileSystem files;
    const std::u16string path = posix::WideFromPathBytes(corpus.file.string());
    for (auto _ : state) {
        LoadedDocument document = LoadDocumentApart(files, path);
        if (!document.ok) state.SkipWithError("the corpus document did not render apart");
        benchmark::DoNotOptimize(document.html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The cost of the render apart measured in pairs: a load in place and one apart, one right after
// the other, round after round, so that both see the same machine; a shared machine's changing
// speed moves the two separate benchmarks apart by more than the cost itself. The ratio of the
// pairs' ratios, and the medians of each kind in milliseconds.
struct PairedLoads {
    double ratio = 0;
    double inPlaceMilliseconds = 0;
    double apartMilliseconds = 0;
};

PairedLoads MeasurePairedLoads(std::size_t size, int rounds)
{
    const Corpus& corpus = CorpusOf(size);
    posix::PosixFileSystem files;
    const std::u16string path = posix::WideFromPathBytes(corpus.file.string());
    const auto milliseconds = [](auto load) {
        const auto start = std::chrono::steady_clock::now();
        LoadedDocument document = load();
        benchmark::DoNotOptimize(document.html.data());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    std::vector<double> inPlace;
    std::vector<double> apart;
    for (int round = 0; round < rounds; ++round) {
        inPlace.push_back(milliseconds([&] { return LoadDocument(files, path); }));
        apart.push_back(milliseconds([&] { return LoadDocumentApart(files, path); }));
        ratios.push_back(apart.back() / inPlace.back());
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return PairedLoads{median(ratios), median(inPlace), median(apart)};
}

// The rendered HTML of a corpus document, made once.
const std::string& HtmlOf(std::size_t size)
{
    static std::map<std::size_t, std::string> rendered;
    std::string& html = rendered[size];
    if (html.empty()) html = RenderMarkdown(DocumentBytes::FromText(CorpusOf(size).text)).html.view();
    return html;
}

// The escaping alone, into a buffer sized and touched once: allocating the message is measured
// with the whole path below.
void EscapeJson(benchmark::State& state)
{
    const std::string& html = HtmlOf(static_cast<std::size_t>(state.range(0)));
    std::string message;
    message.reserve(html.size() + html.size() / 8 + 1024);
    for (auto _ : state) {
        message.clear();
        AppendJsonString(message, html);
        benchmark::DoNotOptimize(message.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Reads every message it is given and records its size and a checksum; what an adapter does with
// the text afterwards is its own cost. Nothing else of the view is used.
class RecordingWebView final : public WebView {
public:
    std::size_t lastSize = 0;
    std::uint64_t lastChecksum = 0;

    void PostWebMessageAsJson(std::string_view json) override
    {
        lastSize = json.size();
        lastChecksum = 0;
        for (const char byte : json) lastChecksum += static_cast<unsigned char>(byte);
    }

    WebViewSettings* Settings() override { return nullptr; }
    HResult Navigate(std::u16string_view) override { return kFail; }
    void AddWebMessageReceived(WebViewHandler<WebMessageReceivedArgs>) override {}
    void AddNavigationStarting(WebViewHandler<NavigationStartingArgs>) override {}
    void AddNewWindowRequested(WebViewHandler<NewWindowRequestedArgs>) override {}
    void AddPermissionRequested(WebViewHandler<PermissionRequestedArgs>) override {}
    void AddWebResourceRequestedFilter(std::u16string_view) override {}
    void AddWebResourceRequested(WebViewHandler<WebResourceRequestedArgs>) override {}
    void AddProcessFailed(WebViewHandler<ProcessFailedArgs>) override {}
    void CollectGarbage() override {}
};

class NoWebViewRuntime final : public WebViewRuntime {
public:
    HResult CreateEnvironment(std::u16string_view, const WebViewEnvironmentOptions&, EnvironmentCreated) override
    {
        return kFail;
    }
};

// Sending documents touches neither the clipboard, nor links, nor the picker.
class NoClipboard final : public Clipboard {
public:
    bool Open(Window*) override { return false; }
    bool PutUnicodeText(std::u16string_view) override { return false; }
    void Close() override {}
};

class NoLinkOpener final : public LinkOpener {
public:
    bool OpenWithSystem(Window*, std::u16string_view) override { return false; }
};

class NoFilePicker final : public FilePicker {
public:
    void Show(const FilePickerRequest&, FilePickerCompleted completed) override
    {
        completed({FilePickerOutcome::Unavailable, {}});
    }
};

// Nor windows, nor other instances.
class NoWindowSystem final : public WindowSystem {
public:
    std::uint32_t SystemDpi() const override { return 96; }
    Window* CreateMainWindow(const MainWindowOptions&, WindowEventHandler) override { return nullptr; }
    int RunEventLoop() override { return -1; }
    void Quit(int) override {}
};

class NoSingleInstance final : public SingleInstance {
public:
    std::u16string ExecutablePath() const override { return {}; }
    std::uint32_t CurrentProcessId() const override { return 0; }
    std::unique_ptr<InstanceLock> CreateLock(std::u16string_view) override { return nullptr; }
    std::vector<PeerWindow> FindMainWindows(std::u16string_view, std::u16string_view) override { return {}; }
    std::u16string ProcessImagePath(std::uint32_t) override { return {}; }
    bool SendCopyData(const PeerWindow&, const CopyData&, std::uint32_t, std::intptr_t&) override { return false; }
};

// The application on the real POSIX services, with a recording view on a ready page.
struct SendingApp {
    SendingApp()
    {
        app.webView = view;
        app.pageReady = true;
        tab.id = 1;
        tab.folderId = 1;
    }

    bool LoadAndSend(std::u16string_view path)
    {
        LoadedDocument document = LoadDocument(files, path);
        if (!document.ok) return false;
        tab.path = document.path;
        tab.name = document.name;
        app.SendDocument(tab, document);
        return view->lastSize > document.sourceBytes;
    }

    posix::PosixFileSystem files;
    posix::JsonSettingsStore settings{u""};
    posix::PosixClock clock;
    posix::PosixEnvironment environment;
    posix::PosixUserSystem user;
    NoWebViewRuntime webViewRuntime;
    NoClipboard clipboard;
    NoLinkOpener links;
    NoFilePicker filePicker;
    NoWindowSystem windowSystem;
    NoSingleInstance singleInstance;
    ProcessSetup process;
    Platform platform{files, settings,   clock,        environment,    user,    webViewRuntime, clipboard,
                      links, filePicker, windowSystem, singleInstance, process, LinuxWording()};
    QuilloryApp app{platform, u".", {}};
    std::shared_ptr<RecordingWebView> view = std::make_shared<RecordingWebView>();
    DocumentTab tab;
};

void LoadAndSend(benchmark::State& state)
{
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    SendingApp sending;
    const std::u16string path = posix::WideFromPathBytes(corpus.file.string());
    for (auto _ : state) {
        if (!sending.LoadAndSend(path)) state.SkipWithError("the corpus document was not sent");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Each case runs five times and reports its median, so that one disturbed run does not decide a ratio.
void Cases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BareMdHtml)->Apply(Cases);
BENCHMARK(ValidateUtf8)->Apply(Cases);
BENCHMARK(Render)->Apply(Cases);
BENCHMARK(Load)->Apply(Cases);
BENCHMARK(LoadApart)->Apply(Cases);
BENCHMARK(EscapeJson)->Apply(Cases);
BENCHMARK(LoadAndSend)->Apply(Cases);

// Remembers each case's median time per iteration by name, besides printing it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime() / 1e3;
            }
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

constexpr std::string_view kWriteCorpus = "--write-corpus";
constexpr std::string_view kPeakOfLoad = "--peak-memory";
constexpr std::string_view kPeakOfLoadAndSend = "--peak-memory-sent";

// In a fresh process: reset the resident-set high-water mark, load the document once (and send it
// to the page when asked), and report how far the peak rose above where it started, in kB.
int MeasurePeak(const char* path, bool andSend)
{
    SendingApp sending;
    const std::u16string widePath = posix::WideFromPathBytes(path);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusField("VmRSS:");
    const bool ok = andSend ? sending.LoadAndSend(widePath) : LoadDocument(sending.files, widePath).ok;
    const long peak = StatusField("VmHWM:");
    std::printf("%ld\n", ok ? peak - before : -1);
    return 0;
}

double PeakRatio(const Corpus& corpus, std::string_view mode)
{
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " " + std::string(mode) +
                                " '" + corpus.file.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    long kilobytes = -1;
    if (child == nullptr || std::fscanf(child, "%ld", &kilobytes) != 1) kilobytes = -1;
    if (child != nullptr) ::pclose(child);
    return kilobytes < 0 ? -1.0 : static_cast<double>(kilobytes) * 1024.0 / static_cast<double>(corpus.text.size());
}

int WriteCorpus(const char* size, const char* markdownFile, const char* htmlFile)
{
    const std::string text = GenerateCorpus(std::strtoull(size, nullptr, 10));
    std::ofstream(markdownFile, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    if (htmlFile != nullptr) {
        const std::string html(RenderMarkdown(DocumentBytes::FromText(text)).html.view());
        std::ofstream(htmlFile, std::ios::binary).write(html.data(), static_cast<std::streamsize>(html.size()));
    }
    std::vector<double> milliseconds;
    std::string html;
    html.reserve(text.size() * 2);
    for (int run = 0; run < 5; ++run) {
        html.clear();
        const auto start = std::chrono::steady_clock::now();
        md_html(
            text.data(), static_cast<MD_SIZE>(text.size()),
            [](const MD_CHAR* part, MD_SIZE n, void* out) { static_cast<std::string*>(out)->append(part, n); }, &html,
            MarkdownParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%.1f\n", milliseconds[milliseconds.size() / 2]);
    return 0;
}

}  // namespace
}  // namespace quillory::bench

int main(int argc, char** argv)
{
    using namespace quillory::bench;
    // As the program does, so that loading is measured the way it runs.
    quillory::posix::UseLargePagesForLargeBuffers();
    if ((argc == 4 || argc == 5) && argv[1] == kWriteCorpus)
        return WriteCorpus(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (argc == 3 && argv[1] == kPeakOfLoad) return MeasurePeak(argv[2], false);
    if (argc == 3 && argv[1] == kPeakOfLoadAndSend) return MeasurePeak(argv[2], true);

    ApartRunner();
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
        std::printf(
            "  %2zu MiB  IsValidUtf8 %.3f x (target 0.05)   RenderMarkdown %.3f x   LoadDocument %.3f x (target "
            "1.10)\n",
            size >> 20, ratio("ValidateUtf8", size), ratio("Render", size), ratio("Load", size));
    }
    for (const std::size_t size : {kSmall, kLarge}) {
        const double apart = ratio("LoadApart", size);
        const double inPlace = ratio("Load", size);
        std::printf("  %2zu MiB  LoadDocument rendered in a child %.3f x, %.3f x LoadDocument in place (target 1.05)\n",
                    size >> 20, apart, apart > 0 && inPlace > 0 ? apart / inPlace : -1.0);
    }
    for (const auto& [size, rounds] : {std::pair{kSmall, 41}, std::pair{kLarge, 7}}) {
        const PairedLoads paired = MeasurePairedLoads(size, rounds);
        std::printf(
            "  %2zu MiB  the same in pairs of loads (in place %.1f ms, apart %.1f ms): median %.3f x (target 1.05)\n",
            size >> 20, paired.inPlaceMilliseconds, paired.apartMilliseconds, paired.ratio);
    }
    for (const std::size_t size : {kSmall, kLarge}) {
        std::printf(
            "  %2zu MiB  AppendJsonString %.3f x (target 0.15)   LoadDocument + SendDocument %.3f x (target 1.25)\n",
            size >> 20, ratio("EscapeJson", size), ratio("LoadAndSend", size));
    }
    std::printf(
        "Peak memory of LoadDocument above the process baseline, as a multiple of the document size "
        "(target 2.6):\n  32 MiB  %.2f x\n",
        PeakRatio(CorpusOf(kLarge), kPeakOfLoad));
    std::printf(
        "Peak memory of LoadDocument + SendDocument above the process baseline, as a multiple of the document "
        "size (target 3.0):\n  32 MiB  %.2f x\n",
        PeakRatio(CorpusOf(kLarge), kPeakOfLoadAndSend));
    RemoveCorpusFiles();
    benchmark::Shutdown();
    return 0;
}

// Throughput of a whole transformation through the engine library's exports:
// the JSON example project turns a generated 16 MiB JSON document into its
// compact form.
//
//   BM_JsonExample/actions     `_TransformTextToText` with a fresh scope and
//                              the last-input flag, the example's actions on
//   BM_JsonExample/no_actions  the same run with the project compiled after
//                              `_EnableActions(false)`: the parse alone
//
// The library is loaded with dlopen from the build tree and bound by name,
// as a host does; the example's source is packed into a project file in the
// temporary folder, loaded and compiled once per process. Once, outside the
// timing, the output is compared with a compaction this file does on its own;
// a mismatch, a parser message or an exception reports an error instead of a
// number. Each row reports bytes/s and the process's peak resident set in
// MiB (`peak_rss_MiB`), which includes the input, its output and the engine's
// buffers, and the document's JSON tokens per second (`tokens`).
//
// The environment variable KIV_JSON_BYTES, when set, gives the document's
// size in bytes instead of 16 MiB: a small document keeps a profiler's run
// short.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <boost/filesystem.hpp>

#include "engine/kiv_engine.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"

namespace {

// Size of the generated document, in bytes (the last record may pass it).
std::size_t DocumentSize()
{
    const char* bytes = std::getenv("KIV_JSON_BYTES");
    return bytes != nullptr && std::atoll(bytes) > 0 ? std::size_t(std::atoll(bytes))
                                                     : std::size_t{16} << 20;
}
// Nesting of the deep records, and how often one comes (one in kDeepEvery).
constexpr int kDeepNesting = 20;
constexpr uint32_t kDeepEvery = 20;
// The generator's fixed seed: every run measures the same text.
constexpr uint32_t kSeed = 20261214;

// ---- the document ----

// A pretty-printed array of records, from a fixed-seed generator. The
// standard Mersenne twister's raw output is the same everywhere; reducing it
// by modulo (no library distributions) keeps the text the same too.
class CJsonGenerator {
public:
    std::string Document()
    {
        std::string text = "[\n";
        const std::size_t size = DocumentSize();
        for (int n = 0; text.size() < size; ++n) {
            if (n > 0) text += ",\n";
            Indent(text, 1);
            if (Pick(kDeepEvery) == 0)
                Deep(text, 1, kDeepNesting);
            else
                Record(text, 1, n);
        }
        return text + "\n]\n";
    }

private:
    uint32_t Pick(uint32_t count) { return m_random() % count; }

    static void Indent(std::string& text, int depth) { text.append(std::size_t(depth) * 2, ' '); }

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): depth then id, named at each call
    void Record(std::string& text, int depth, int id)
    {
        text += "{\n";
        Member(text, depth + 1, "id");
        text += std::to_string(id) + ",\n";
        Member(text, depth + 1, "name");
        String(text);
        text += ",\n";
        Member(text, depth + 1, "active");
        text += Pick(2) ? "true" : "false";
        text += ",\n";
        Member(text, depth + 1, "parent");
        text += "null,\n";
        Member(text, depth + 1, "values");
        text += "[";
        for (uint32_t i = 0, count = 1 + Pick(6); i < count; ++i) {
            text += i ? ", " : "";
            Number(text);
        }
        text += "],\n";
        Member(text, depth + 1, "tags");
        text += "[]";
        text += ",\n";
        Member(text, depth + 1, "address");
        text += "{\n";
        Member(text, depth + 2, "street");
        String(text);
        text += ",\n";
        Member(text, depth + 2, "zip\\u0020code");
        Number(text);
        text += ",\n";
        Member(text, depth + 2, "extra");
        text += "{}\n";
        Indent(text, depth + 1);
        text += "}\n";
        Indent(text, depth);
        text += "}";
    }

    // Objects and arrays in turn, `levels` deep, a record at the bottom.
    void Deep(std::string& text, int depth, int levels)
    {
        if (levels == 0) {
            Record(text, depth, -1);
            return;
        }
        const bool object = levels % 2 == 0;
        text += object ? "{\n" : "[\n";
        if (object)
            Member(text, depth + 1, "level");
        else
            Indent(text, depth + 1);
        Deep(text, depth + 1, levels - 1);
        text += "\n";
        Indent(text, depth);
        text += object ? "}" : "]";
    }

    void Member(std::string& text, int depth, const char* name)
    {
        Indent(text, depth);
        text += std::string("\"") + name + "\": ";
    }

    // Plain words, every escape JSON has, and raw 2-, 3- and 4-byte UTF-8.
    void String(std::string& text)
    {
        static const char* const kPieces[] = {"alpha",
                                              " beta",
                                              "gamma ",
                                              "\\\"",
                                              "\\\\",
                                              "\\/",
                                              "\\b",
                                              "\\f",
                                              "\\n",
                                              "\\r",
                                              "\\t",
                                              "\\u00e9",
                                              "\\uD83D\\uDE00",
                                              "caf\xc3\xa9",
                                              "\xe2\x82\xac",
                                              "\xf0\x9f\x98\x80",
                                              "42",
                                              "{[,:]}"};
        constexpr uint32_t kCount = sizeof kPieces / sizeof kPieces[0];
        text += '"';
        for (uint32_t i = 0, count = Pick(8); i < count; ++i) text += kPieces[Pick(kCount)];
        text += '"';
    }

    // Every number form: zero, negatives, fractions, exponents of both cases and signs.
    void Number(std::string& text)
    {
        static const char* const kForms[] = {"0",        "-0",      "7",        "-12",
                                             "0.5",      "-3.25",   "1e10",     "2E-3",
                                             "6.02e+23", "-0.5e-1", "123456789"};
        text += kForms[Pick(sizeof kForms / sizeof kForms[0])];
    }

    std::mt19937 m_random{kSeed};
};

// Whether a JSON string goes on after its byte `c`; `escaped` carries a
// backslash over to the next byte.
bool StringGoesOn(char c, bool& escaped)
{
    if (escaped) {
        escaped = false;
        return true;
    }
    if (c == '\\') escaped = true;
    return c != '"';
}

// The compact form, by a byte scan of its own: the blanks, tabs and line ends
// outside strings go, then one line end closes the text.
std::string Compact(const std::string& json)
{
    std::string compact;
    compact.reserve(json.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            compact += c;
            inString = StringGoesOn(c, escaped);
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            compact += c;
            inString = c == '"';
        }
    }
    return compact + "\n";
}

// The JSON tokens of a valid document: strings, numbers, words and the six
// marks, counted by a byte scan of its own.
int64_t CountTokens(const std::string& json)
{
    int64_t tokens = 0;
    bool inString = false;
    bool escaped = false;
    bool inWord = false;  // a number or true, false, null
    for (const char c : json) {
        if (inString) {
            inString = StringGoesOn(c, escaped);
            continue;
        }
        const bool wordChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' ||
                              c == '+' || c == '.' || c == 'E';
        if (wordChar && !inWord) ++tokens;
        inWord = wordChar;
        if (c == '"') {
            ++tokens;
            inString = true;
        } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':') {
            ++tokens;
        }
    }
    return tokens;
}

// ---- the engine ----

int g_faults = 0;  // parser messages and exceptions since the last check
std::string g_firstFault;

void OnParserMessage(const char* text, int start, int, const char*, const char*, int, int)
{
    if (g_faults++ == 0) g_firstFault = "at " + std::to_string(start) + ": " + text;
}

void OnException(const char* text)
{
    if (g_faults++ == 0) g_firstFault = text;
}

template <class Fn>
Fn Bind(void* library, const char* name, std::string& fault)
{
    void* address = dlsym(library, name);
    if (address == nullptr && fault.empty()) fault = std::string("no export ") + name;
    return reinterpret_cast<Fn>(address);
}

// The library, the compiled example and the document, made once per process.
struct SSetup {
    SSetup()
    {
        void* library = dlopen(KIV_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            fault = dlerror();
            return;
        }
        const auto init = Bind<KivInitFn>(library, "_Init", fault);
        const auto onMessage = Bind<KivSetOnParserMessageFn>(library, "_SetOnParserMessage", fault);
        const auto onException = Bind<KivSetOnExceptionFn>(library, "_SetOnException", fault);
        const auto load = Bind<KivLoadProjectFn>(library, "_LoadProject", fault);
        compile = Bind<KivCompileProjectFn>(library, "_CompileProject", fault);
        transform = Bind<KivTransformTextToTextFn>(library, "_TransformTextToText", fault);
        enableActions = Bind<KivEnableActionsFn>(library, "_EnableActions", fault);
        if (!fault.empty()) return;
        init();
        onMessage(&OnParserMessage);
        onException(&OnException);

        const std::string project = PackExample();
        if (project.empty()) return;
        const bool loaded = load(project.c_str());
        boost::system::error_code ignored;
        boost::filesystem::remove(project, ignored);
        if (!loaded || !Compile(true)) {
            fault = "the JSON example does not load or compile: " + g_firstFault;
            return;
        }
        document = CJsonGenerator().Document();
        tokens = CountTokens(document);
        Check();
    }

    // The actions flag takes effect when the project is compiled.
    bool Compile(bool withActions)
    {
        if (withActions == actions) return true;
        enableActions(withActions);
        g_faults = 0;
        actions = compile() && g_faults == 0 ? withActions : std::optional<bool>();
        return actions.has_value();
    }

    // The example's project file in the temporary folder; empty on a fault.
    std::string PackExample()
    {
        std::ifstream in(KIV_EXAMPLES_DIR "/json/project.mvs", std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        const SProjectSource read = ReadProjectSource(source, "project");
        if (source.empty() || !read.errors.empty()) {
            fault = "cannot read the JSON example's project source";
            return "";
        }
        const boost::filesystem::path path =
            boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path("json-transform-%%%%-%%%%.mvp");
        std::ofstream out(path.string(), std::ios::binary);
        out << CMvpWriter().ProjectFile(read.file).Bytes();
        return path.string();
    }

    // One run with the actions on must give the independent compaction.
    void Check()
    {
        const char* result = transform(document.c_str(), true, true, "");
        if (result == nullptr || g_faults)
            fault = "the run failed: " + g_firstFault;
        else if (result != Compact(document))
            fault = "the output differs from the compaction";
    }

    std::string fault;  // why nothing can be measured; empty when all is well
    std::string document;
    int64_t tokens = 0;  // the document's JSON tokens
    KivTransformTextToTextFn transform = nullptr;
    KivEnableActionsFn enableActions = nullptr;
    KivCompileProjectFn compile = nullptr;
    std::optional<bool> actions;  // the flag of the last compilation; none when it failed
};

SSetup& Setup()
{
    static SSetup setup;
    return setup;
}

void BM_JsonExample(benchmark::State& state, bool actions)
{
    SSetup& setup = Setup();
    if (!setup.fault.empty()) {
        state.SkipWithError(setup.fault.c_str());
        return;
    }
    if (!setup.Compile(actions)) {
        state.SkipWithError(("the JSON example does not compile: " + g_firstFault).c_str());
        return;
    }
    g_faults = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        const char* result = setup.transform(setup.document.c_str(), true, true, "");
        benchmark::DoNotOptimize(result);
    }
    if (g_faults) {
        state.SkipWithError(("the run failed: " + g_firstFault).c_str());
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.document.size()));
    state.counters["tokens"] =
        benchmark::Counter(double(state.iterations() * setup.tokens), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

BENCHMARK_CAPTURE(BM_JsonExample, actions, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JsonExample, no_actions, false)->Unit(benchmark::kMillisecond);

}  // namespace

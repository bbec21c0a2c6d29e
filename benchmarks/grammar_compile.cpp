// Compile time of generated grammars of hostile shapes, through the engine
// library's exports: each iteration loads the project file and compiles it.
//
//   BM_CompileAlternatives/N  S ::= Q0 | Q1 | ... ; each Qi ::= "wi", its own
//                             literal
//   BM_CompileLongRule/N      S ::= A A ... A, one rule of N token names
//   BM_CompileOptions/N       S ::= A? A? ... A?, N options in a row
//   BM_CompileLeftmostChain/N S ::= P1, P1 ::= P2, ..., PN ::= "x" EOF
//   BM_CompileCallChain/N     S ::= "a" P1, P1 ::= "a" P2, ..., PN ::= "a"
//   BM_CompileTrailingChain/N S ::= P1 "a", P1 ::= P2 "a", ..., PN ::= "a":
//                             a chain of leading calls
//   BM_CompileProductions/N   S ::= P0 EOF and N productions
//                             Pi ::= "ki" ( A | P(2i+1) | P(2i+2) )* "e",
//                             each with a literal of its own
//   BM_CompileRepetition/N    S ::= ( Q0 | Q1 | ... )* EOF, each Qi ::= "wi"
//   BM_CompileExample/I       the project of example I (0 calc, 1 csv2xml,
//                             2 json)
//
// The library is loaded with dlopen from the build tree and bound by name, as
// a host does; the project sources are packed into project files in the
// temporary folder once per grammar. A compilation that fails, or a message
// or exception from the engine, reports an error instead of a number.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include <boost/filesystem.hpp>

#include "engine/kiv_engine.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"

namespace {

// ---- the grammars ----

std::string Header()
{
    return "[options]\nStartrule = S\nIgnoreChars = \" \\t\\r\\n\"\n[token A]\na\n";
}

// The head line and body of one production.
std::string Production(const std::string& name, const std::string& body)
{
    return "[production " + name + "]\n" + body + "\n";
}

std::string Alternatives(int count)
{
    std::string start;
    std::string callees;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Q" + std::to_string(i);
        start += (i == 0 ? "" : " | ") + name;
        callees += Production(name, "\"w" + std::to_string(i) + "\"");
    }
    return Header() + Production("S", start) + callees;
}

std::string Repeated(int count, const std::string& item)
{
    std::string body;
    for (int i = 0; i < count; ++i) body += (i == 0 ? "" : " ") + item;
    return Header() + Production("S", body);
}

// Pi ::= <lead> P(i+1) for i < count, P(count) ::= <last>; P0 is S.
std::string Chain(int count, const std::string& lead, const std::string& last)
{
    std::string source = Header();
    const auto name = [](int i) { return i == 0 ? std::string("S") : "P" + std::to_string(i); };
    for (int i = 0; i < count; ++i) source += Production(name(i), lead + name(i + 1));
    return source + Production(name(count), last);
}

std::string Productions(int count)
{
    std::string source = Header() + Production("S", "P0 EOF");
    for (int i = 0; i < count; ++i) {
        std::string calls;
        for (const int callee : {2 * i + 1, 2 * i + 2})
            if (callee < count) calls += " | P" + std::to_string(callee);
        source += Production("P" + std::to_string(i),
                             "\"k" + std::to_string(i) + "\" ( A" + calls + " )* \"e\"");
    }
    return source;
}

std::string Repetition(int count)
{
    std::string loop;
    std::string callees;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Q" + std::to_string(i);
        loop += (i == 0 ? "" : " | ") + name;
        callees += Production(name, "\"w" + std::to_string(i) + "\"");
    }
    return Header() + Production("S", "( " + loop + " )* EOF") + callees;
}

const char* const kExamples[] = {"calc", "csv2xml", "json"};

std::string Example(int index)
{
    std::ifstream file(std::string(KIV_EXAMPLES_DIR) + "/" + kExamples[index] + "/project.mvs",
                       std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// ---- the library ----

int g_faults = 0;
std::string g_firstFault;

void OnParserMessage(const char* text, int, int, const char*, const char*, int, int)
{
    if (g_faults++ == 0) g_firstFault = text;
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

struct SLibrary {
    SLibrary()
    {
        void* library = dlopen(KIV_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            fault = dlerror();
            return;
        }
        const auto init = Bind<KivInitFn>(library, "_Init", fault);
        const auto onMessage = Bind<KivSetOnParserMessageFn>(library, "_SetOnParserMessage", fault);
        const auto onException = Bind<KivSetOnExceptionFn>(library, "_SetOnException", fault);
        load = Bind<KivLoadProjectFn>(library, "_LoadProject", fault);
        compile = Bind<KivCompileProjectFn>(library, "_CompileProject", fault);
        if (!fault.empty()) return;
        init();
        onMessage(&OnParserMessage);
        onException(&OnException);
    }

    // The project file of `source` in the temporary folder, written once per key.
    // Key then source, as a project file lists them.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    std::string ProjectFile(const std::string& key, const std::string& source)
    {
        auto found = files.find(key);
        if (found != files.end()) return found->second;
        const SProjectSource read = ReadProjectSource(source, "project");
        if (!read.errors.empty()) return "";
        const boost::filesystem::path path =
            boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path("grammar-compile-%%%%-%%%%.mvp");
        std::ofstream(path.string(), std::ios::binary)
            << CMvpWriter().ProjectFile(read.file).Bytes();
        return files.emplace(key, path.string()).first->second;
    }

    ~SLibrary()
    {
        boost::system::error_code ignored;
        for (const auto& entry : files) boost::filesystem::remove(entry.second, ignored);
    }

    std::string fault;  // why nothing can be measured; empty when all is well
    KivLoadProjectFn load = nullptr;
    KivCompileProjectFn compile = nullptr;
    std::map<std::string, std::string> files;
};

SLibrary& Library()
{
    static SLibrary library;
    return library;
}

template <class Make>
void MeasureCompile(benchmark::State& state, const std::string& name, Make make)
{
    SLibrary& library = Library();
    if (!library.fault.empty()) {
        state.SkipWithError(library.fault.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::string path = library.ProjectFile(name + std::to_string(count), make(count));
    if (path.empty()) {
        state.SkipWithError("the generated project source does not pack");
        return;
    }
    for (auto _ : state) {
        g_faults = 0;
        const bool done = library.load(path.c_str()) && library.compile();
        if (!done || g_faults != 0) {
            const std::string text = "the compilation failed: " + g_firstFault;
            state.SkipWithError(text.c_str());
            return;
        }
    }
}

void BM_CompileAlternatives(benchmark::State& state)
{
    MeasureCompile(state, "alternatives", Alternatives);
}

void BM_CompileLongRule(benchmark::State& state)
{
    MeasureCompile(state, "long", [](int count) { return Repeated(count, "A"); });
}

void BM_CompileOptions(benchmark::State& state)
{
    MeasureCompile(state, "options", [](int count) { return Repeated(count, "A?"); });
}

void BM_CompileLeftmostChain(benchmark::State& state)
{
    MeasureCompile(state, "leftmost", [](int count) { return Chain(count, "", "\"x\" EOF"); });
}

void BM_CompileCallChain(benchmark::State& state)
{
    MeasureCompile(state, "calls", [](int count) { return Chain(count, "A ", "A"); });
}

void BM_CompileTrailingChain(benchmark::State& state)
{
    MeasureCompile(state, "trailing", [](int count) {
        std::string source = Header();
        const auto name = [](int i) { return i == 0 ? std::string("S") : "P" + std::to_string(i); };
        for (int i = 0; i < count; ++i) source += Production(name(i), name(i + 1) + " A");
        return source + Production(name(count), "A");
    });
}

void BM_CompileProductions(benchmark::State& state)
{
    MeasureCompile(state, "productions", Productions);
}

void BM_CompileRepetition(benchmark::State& state)
{
    MeasureCompile(state, "repetition", Repetition);
}

void BM_CompileExample(benchmark::State& state)
{
    state.SetLabel(kExamples[state.range(0)]);
    MeasureCompile(state, "example", Example);
}

}  // namespace

BENCHMARK(BM_CompileAlternatives)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileLongRule)->Arg(5000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileOptions)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileLeftmostChain)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileCallChain)
    ->Arg(600)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTrailingChain)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileProductions)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRepetition)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileExample)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// morvane: the command-line host of the engine library. It transforms a text
// or a file with a project, or only checks that a project compiles:
//
//   morvane -p PROJECT [-i FILE | -t TEXT | FILE] [-o FILE] [--append] [--backup FILE]
//           [-i FILE ... -O DIR] [--config TEXT] [--extra TEXT] [--no-actions]
//           [--check | --explain] [--events | --tokens] [--quiet] [--time-limit SECONDS]
//           [--version] [--help]
//   morvane --explain PROJECT [--no-actions]
//
// --explain compiles the project and prints its run tables (what the engine
// does for each production, step by step) instead of running it; a project
// that fails on LL(1) conflicts is listed with the conflicting steps marked.
//
// The command line reads as getopt_long reads one: "--" ends the options, a
// long option's value may follow "=" ("--time-limit=5").
//
// `-` for -i (or as the input argument) is standard input, for -o standard
// output (tools/stdstreams.h); a long run on a terminal shows a progress line
// (tools/progressline.h); --events and --tokens trace the run readably
// (tools/eventtrace.h).
//
// Data flow: the arguments are read; the engine is loaded by its soname
// libkiv_engine.so.1 with dlopen (found through the program's run path, the
// library folder next to its own folder; a run-time install has no
// development link libkiv_engine.so) and the exports used here are bound by
// name through the public C header only; a ".mvs" source is packed into a
// temporary project file; the project is loaded and compiled; then either
// `_TransformFile` runs from -i or standard input into -o or standard output
// (in a fresh start scope unless it appends; the standard streams reach it as
// files, see tools/stdstreams.h), or `_TransformTextToText` runs in a fresh
// start scope over the text of -t, its result going to standard output or -o.
// With --backup the input is copied and transformed by `_BackupTransform`;
// with -O each input is a file run of its own into the folder.
//
// What loading and compiling report is shown after the compilation, from the
// engine's diagnostic list (through the interface object of `_MV_Get_Api`):
// each diagnostic once, placed at its line and column in a project source.
// A parse error of a run is an error at the engine's place, with a note
// placing the input that did not fit (after what the project ignores).
//
// Every path handed to the engine is made absolute against the current folder
// here, because the engine takes a relative project path against the host
// program's folder, not the current one.
//
// Inputs that a run cannot hold are refused before the run: 2 GiB or more
// (the callbacks' positions are `int`; see foundation/boundedread.h). A file
// run keeps every byte of its input, a NUL byte too; the text of -t, an
// argument, cannot hold one.
//
// A text run answers its output even when the run failed, so the host learns
// of a failure from the callbacks: an error-kind parser message, or an
// exception other than the note that text runs cannot write UTF-8.
//
// A run can be stopped: SIGINT, SIGTERM or SIGHUP during the run, or the
// time limit, make the continue function answer false, and the engine ends
// the run as aborted by the user. A run stopped by the time limit exits with
// 1; one stopped by a signal cleans up and then ends by that signal, as
// filters do, so that a shell sees it (130 after Ctrl-C) and a loop over
// files stops. A signal that came once the output was in place changes
// nothing but a line: the run succeeded. Until the first run begins the
// signals keep their usual effect (a packed project source's temporary
// folder is removed first); from then on they are caught up to the host's
// end. A signal ignored when the host started (as `nohup` ignores
// SIGHUP) stays ignored.
//
// Exit codes: 0 success, 1 the run failed, 2 wrong usage, 3 the project could
// not be read or compiled, 4 the engine library could not be loaded or is not
// the version this host was built for. --help and --version answer without
// loading the library (--version says when it finds none). Messages go to
// standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/api.h"
#include "engine/kiv_engine.h"
#include "foundation/boundedread.h"
#include "foundation/mappedinput.h"
#include "persistence/engineversion.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tools/atomicfile.h"
#include "tools/eventtrace.h"
#include "tools/progressline.h"
#include "tools/stdstreams.h"

namespace {

namespace fs = std::filesystem;

enum class EExit {
    Success = 0,        // the project compiled and the run succeeded
    RunFailed = 1,      // the run, its input or its output failed
    WrongUsage = 2,     // the arguments do not fit the usage line
    ProjectFailed = 3,  // the project could not be read, packed, loaded or compiled
    EngineFailed = 4,   // libkiv_engine.so could not be loaded, bound, or has another version
};

constexpr char kUsage[] =
    "usage: morvane -p PROJECT [-i FILE | -t TEXT | FILE] [-o FILE] [--append] [--backup FILE] "
    "[-i FILE ... -O DIR] [--config TEXT] [--extra TEXT] [--no-actions] [--check | --explain] "
    "[--events | --tokens] [--quiet] [--time-limit SECONDS] [--version] [--help]";
constexpr char kHelp[] =
    "  -p PROJECT     the project: a project file (.mvp) or a project source (.mvs)\n"
    "  -i FILE        the input file (default: standard input; - is standard input)\n"
    "  FILE           the input file, as -i FILE\n"
    "  -t TEXT        the input text\n"
    "  -o FILE        the output file (default: standard output; - is standard output)\n"
    "  --append       append to the output file\n"
    "  --backup FILE  keep the input file as FILE, then transform it into -o, or into\n"
    "                 itself without -o (needs -i; not with --append or -O)\n"
    "  -O DIR         transform each -i FILE (-i may be repeated) into DIR under its own\n"
    "                 name; one line per file, \"FILE -> DIR/NAME: ok\" or \"failed\"\n"
    "  --config TEXT  the configuration parameter of the runs\n"
    "  --extra TEXT   the extra parameter of the run\n"
    "  --no-actions   run the grammar without its actions\n"
    "  --check        load and compile the project only; its errors and warnings are\n"
    "                 listed, and warnings alone do not fail it\n"
    "  --explain [PROJECT]  compile the project (of -p, when -p comes first) and print\n"
    "                 each production's run table: its steps with their kinds, the step\n"
    "                 after each, the tokens that decide, the scanner numbers and the\n"
    "                 calls and actions; a step in an LL(1) conflict is marked\n"
    "  --events       trace the run on standard error: each token with its text, each\n"
    "                 production entered and left, at its line and column\n"
    "  --tokens       trace only the tokens\n"
    "  --quiet        no progress line on a terminal, and no notes (the UTF-8 one)\n"
    "  --time-limit SECONDS  stop the run after that many seconds\n"
    "  --version      print the host's and the engine's version\n"
    "  -h, --help     print this text\n"
    "  --             the options end: every word after it is an argument\n"
    "A long option's value may follow it after \"=\": --time-limit=5.\n"
    "Exit codes: 0 success, 1 the run failed, 2 wrong usage, 3 the project could not be\n"
    "read or compiled, 4 the engine library could not be loaded or has another version.\n";

// The engine's soname: a runtime install has it without the development
// link "libkiv_engine.so".
constexpr char kEngineLibrary[] = "libkiv_engine.so.1";
// The library folder beside the host's folder, named by its run path.
constexpr char kLibraryFolder[] = KIV_HOST_LIBRARY_FOLDER;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 7;
constexpr int kVersionRelease = 5;
constexpr char kSourceExtension[] = ".mvs";
constexpr char kProjectExtension[] = ".mvp";
// The engine's note on text runs into a UTF-8 target: the run goes on.
constexpr std::string_view kUtf8Note = KIV_UTF8_TEXT_RESULT_NOTE;
// Parser-message kinds that mean the run failed: failed exit, error, parse
// error, semantic error (1 successful exit and 3 warning do not).
constexpr int kFailedExit = 2;
constexpr int kError = 4;
constexpr int kParseError = 5;
constexpr int kSemanticError = 6;

struct SOptions {
    std::string project;                      // as given; empty when not given
    std::optional<std::string> inputFile;     // the one input file, when exactly one is given
    std::vector<std::string> inputFiles;      // every -i, in order
    std::optional<std::string> outputFolder;  // -O: each input into it under its own name
    std::optional<std::string> backup;        // --backup: the original kept as this file
    std::optional<std::string> inputText;
    std::optional<std::string> output;
    std::optional<std::string> config;
    std::optional<double> timeLimit;  // seconds, more than 0
    std::string extra;
    bool append = false;
    bool noActions = false;
    bool check = false;
    bool explain = false;  // --explain: the run tables instead of a run
    bool events = false;
    bool tokens = false;
    bool quiet = false;
    bool version = false;
    bool help = false;
};

// The exports this host calls, bound by name.
struct SEngine {
    KivFreeFn free = nullptr;
    KivGetApiFn getApi = nullptr;
    KivBackupTransformFn backupTransform = nullptr;
    KivGetVersionFn versionMajor = nullptr;
    KivGetVersionFn versionMinor = nullptr;
    KivGetVersionFn versionRelease = nullptr;
    KivSetOnBeginDocumentFn setOnBeginDocument = nullptr;
    KivSetOnEndDocumentFn setOnEndDocument = nullptr;
    KivSetOnEnterProductionFn setOnEnterProduction = nullptr;
    KivSetOnExitProductionFn setOnExitProduction = nullptr;
    KivSetOnAcceptTokenFn setOnAcceptToken = nullptr;
    KivSetOnBeginBranchFn setOnBeginBranch = nullptr;
    KivSetOnEndBranchFn setOnEndBranch = nullptr;
    KivSetOnParserMessageFn setOnParserMessage = nullptr;
    KivSetOnExceptionFn setOnException = nullptr;
    KivSetOnFileSuccessFn setOnFileSuccess = nullptr;
    KivSetOnFileErrorFn setOnFileError = nullptr;
    KivLoadProjectFn loadProject = nullptr;
    KivCompileProjectFn compileProject = nullptr;
    KivSetTextFn setConfigParam = nullptr;
    KivTransformFileFn transformFile = nullptr;
    KivTransformTextToTextFn transformTextToText = nullptr;
    KivEnableActionsFn enableActions = nullptr;
    KivSetContinueFnFn setContinueFn = nullptr;
};

// What the callbacks need; they are plain C functions without a context.
enum class EPhase {
    Project,  // loading and compiling: exceptions are project failures
    Run,      // transforming
};

// A project source as read: its text, the name it was read under and the
// folder it lies in (for a relative preprocessor project).
struct SSourceText {
    std::string text;
    std::string name;
    std::string folder;
};

struct SHost {
    EPhase phase = EPhase::Project;
    bool check = false;
    bool warnings = false;  // the compilation's warnings are shown (--check, --explain)
    bool quiet = false;     // --quiet: no progress line and no notes
    bool events = false;
    std::string project;                         // the project as given, for --check lines
    std::vector<std::string> projectExceptions;  // reported while loading and compiling
    bool runFailed = false;
    // The engine's objects are left to the end of the process (see main).
    bool engineLeft = false;
    std::string inputName;                 // "<text>", "<stdin>" or the input file as given
    std::optional<std::string> inputText;  // for line and column of parser messages
    std::string inputPath;                 // a file run's input, mapped at the first message
    CMappedInput inputFile;                // the file `inputFilePath`, for line and column
    std::string inputFilePath;             // the input path `inputFile` was made for
    // A run's positions count decoded characters, not bytes (the project
    // reads its inputs as UTF-8); the engine says so after compiling.
    bool fileRunCountsCharacters = false;
    // The project source as read, when the project is one. Only a
    // diagnostic's place needs it parsed (`source`, made at the first one):
    // the parsed form is a second copy of every rule beside the engine's,
    // which a compilation need not hold.
    std::optional<SSourceText> sourceText;
    std::optional<SProjectSource> source;
    CMV_ApiAbs* api = nullptr;        // the engine's interface object, for its diagnostics
    std::size_t diagnosticsSeen = 0;  // entries of the diagnostic list already shown or passed
    // A run's lines held back from the first exception on, until the engine
    // call returns: an exception out of a script function is then shown
    // with the function's place (see FlushRun), and the lines after it stay
    // behind it.
    struct SRunLine {
        std::string line;
        std::optional<std::string> exception;  // the engine's text, for an exception
    };
    std::vector<SRunLine> heldBack;
    // A run on a standard stream: the paths handed to the engine for the
    // streams (and for a named input), each with the name the user knows.
    std::vector<std::pair<std::string, std::string>> streamNames;
    // The progress line of a run on a terminal; made once the options are read.
    std::optional<CProgressLine> progress;
    // The last token the run read, for the input's place of a script error;
    // a start below 0 while no token was read.
    int lastTokenStart = -1;
    int lastTokenEnd = -1;
    // The run's time limit, when it has one, and whether it was reached.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool timedOut = false;
    // The signal that stopped a run, once reported: the host ends by it.
    int endSignal = 0;
    bool stopSignalsCaught = false;  // see CatchStopSignals
};

// The host's state: the engine's callbacks, plain functions, reach it here.
SHost g_host;

void Line(const std::string& text)
{
    if (g_host.progress) g_host.progress->Clear();
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

std::string Quoted(const char* text) { return QuotedText(text ? text : ""); }

std::string Text(const char* text) { return text ? text : ""; }

// Everything `fd` yields, or empty with the reason in `error`: the system's
// reason, or that the input is too large for a run (see
// foundation/boundedread.h; a regular file is refused before it is read).
std::optional<std::string> ReadBounded(int fd, std::string& error)
{
    std::string bytes;
    int code = 0;
    switch (bounded_read::ReadAll(fd, bytes, code)) {
    case bounded_read::EResult::Read:
        return bytes;
    case bounded_read::EResult::TooLarge:
        error = "an input of 2 GiB or more is refused: the positions of a run would not fit";
        return std::nullopt;
    case bounded_read::EResult::Failed:
        break;
    }
    error = std::strerror(code);
    return std::nullopt;
}

// The whole file, or empty with the reason in `error`.
std::optional<std::string> ReadFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> bytes = ReadBounded(fd, error);
    ::close(fd);
    return bytes;
}

// Line and column, both counted from 1, of the character offset `offset`
// in `text`; an offset outside the text is taken at its nearest end. The
// offsets of a file run over a UTF-8 source (`utf8`) count the characters
// that the engine decoded, after a byte-order mark it dropped; every other
// run's offsets count bytes.
std::pair<long, long> LineAndColumn(std::string_view text, int offset, bool utf8)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (utf8 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    long line = 1;
    long column = 1;
    long characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < offset; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // A continuation byte belongs to the character before it.
        if (utf8 && (byte & 0xC0) == 0x80) continue;
        ++characters;
        if (byte == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// The byte offset in `text` of the offset `offset`, counted as
// `LineAndColumn` counts; the text's size for an offset beyond its end.
std::size_t ByteOffset(std::string_view text, int offset, bool utf8)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t i = 0;
    if (utf8 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark) i = kByteOrderMark.size();
    for (long characters = 0; i < text.size(); ++i) {
        if (utf8 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == offset) break;
        ++characters;
    }
    return i;
}

// What comes next in `text` at byte `at`, for a parse message: a few
// characters quoted, or "end of input".
std::string NextInput(std::string_view text, std::size_t at, bool utf8)
{
    constexpr int kShown = 10;  // characters
    if (at >= text.size()) return "end of input";
    std::size_t end = at;
    for (int characters = 0; end < text.size(); ++end) {
        if (utf8 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
        if (characters == kShown) break;
        ++characters;
    }
    return QuotedText(text.substr(at, end - at));
}

// A line of a run's report: shown now, or held back behind an exception.
void RunLine(const std::string& line)
{
    if (g_host.heldBack.empty()) {
        Line(line);
        return;
    }
    g_host.heldBack.push_back({line, std::nullopt});
}

// The text of a file run's input, mapped once when a message or the trace
// first needs it: placing a message reads the file only up to it. Only a
// regular file can be read a second time: a fifo would wait for a writer
// that has gone.
void LoadRunInput()
{
    if (g_host.inputText || g_host.inputPath.empty() || g_host.inputFilePath == g_host.inputPath)
        return;
    g_host.inputFilePath = g_host.inputPath;
    g_host.inputFile.Release();
    std::error_code ignored;
    const int fd = fs::is_regular_file(g_host.inputPath, ignored)
                       ? ::open(g_host.inputPath.c_str(), O_RDONLY | O_CLOEXEC)
                       : -1;
    int error = 0;
    // The trace reads along with the run: a copy of its own, which a source
    // truncated meanwhile cannot take away as it takes mapped pages.
    if (fd >= 0) (void)g_host.inputFile.Fill(fd, error, /*mayMap=*/!g_host.events);
    if (fd >= 0) ::close(fd);
}

// The run's input as far as the host holds it: a text run's text or the
// mapped file of a file run.
std::string_view RunInput()
{
    LoadRunInput();
    return g_host.inputText ? std::string_view(*g_host.inputText) : g_host.inputFile.View();
}

// ---- callbacks ----

// The readable trace of --events and --tokens (tools/eventtrace.h).
CEventTrace g_trace(CEventTrace::EMode::Off, &Line);

// The engine's closing word on every failed file run.
constexpr std::string_view kTransformationFailure = "Transformation failure";

// `text` with the paths a run on a standard stream handed the engine
// replaced by the names the user knows: a whole path, or a quoted one within.
std::string StreamNamed(std::string text)
{
    for (const auto& [path, name] : g_host.streamNames) {
        if (text == path) return name;
        const std::string quoted = "\"" + path + "\"";
        for (std::size_t at = text.find(quoted); at != std::string::npos;
             at = text.find(quoted, at + name.size() + 2))
            text.replace(at, quoted.size(), "\"" + name + "\"");
    }
    return text;
}

void OnBeginDocument(const char* name) { g_trace.BeginDocument(StreamNamed(Text(name)).c_str()); }

void OnEndDocument() { g_trace.EndDocument(); }

void OnEnterProduction(const char* production, int /*number*/) { g_trace.Enter(production); }

void OnExitProduction() { g_trace.Leave(); }

void OnAcceptToken(const char* node, int /*symbol*/, int /*scanStart*/, int tokenStart,
                   int tokenEnd, int skip)
{
    g_host.lastTokenStart = tokenStart;
    g_host.lastTokenEnd = tokenEnd;
    g_trace.Token(node, tokenStart, tokenEnd, skip != 0);
    if (g_host.progress) g_host.progress->Reached(tokenEnd);
}

void OnBeginBranch(const char* branch, int kind) { g_trace.BeginBranch(branch, kind); }

void OnEndBranch() { g_trace.EndBranch(); }

// The displays of one engine call: the trace's input and the progress line.
class CRunDisplays {
public:
    CRunDisplays()
    {
        g_host.lastTokenStart = g_host.lastTokenEnd = -1;
        std::uint64_t total = 0;
        if (g_trace.Mode() != CEventTrace::EMode::Off) {
            const bool characters = g_host.fileRunCountsCharacters;
            g_trace.SetInput(RunInput(), characters);
        }
        std::error_code ignored;
        if (g_host.inputText)
            total = g_host.inputText->size();
        else if (!g_host.inputPath.empty())
            total = fs::file_size(g_host.inputPath, ignored);
        if (g_host.progress) g_host.progress->Begin(ignored ? 0 : total);
    }
    ~CRunDisplays()
    {
        if (g_host.progress) g_host.progress->End();
    }
    CRunDisplays(const CRunDisplays&) = delete;
    CRunDisplays& operator=(const CRunDisplays&) = delete;
};

// The note after a parse error: where the input that did not fit begins,
// after the characters the project ignores that follow the last token taken
// (byte `after`), as a script error's note names the last token read.
std::string UnexpectedInputNote(std::string_view input, std::size_t after, bool characters)
{
    std::size_t at = std::min(after, input.size());
    if (g_host.api != nullptr) {
        const std::size_t rest = std::min<std::size_t>(input.size() - at, INT_MAX);
        at += static_cast<std::size_t>(
            std::max(0, g_host.api->IgnoredLength(input.data() + at, static_cast<int>(rest))));
    }
    // The place of byte `at`: every character before it counted.
    const auto [line, column] = LineAndColumn(input.substr(0, at), INT_MAX, characters);
    const std::string place =
        g_host.inputName + ":" + std::to_string(line) + ":" + std::to_string(column);
    if (at >= input.size()) return place + ": note: unexpected end of input";
    // The input up to the next character the project ignores: the token
    // that did not fit, as far as the host can tell it apart.
    // NextInput shows ten characters at most; no more bytes are looked at.
    constexpr std::size_t kLookedAt = 64;
    std::size_t end = at + 1;
    while (end < input.size() && end - at < kLookedAt &&
           (g_host.api == nullptr || g_host.api->IgnoredLength(input.data() + end, 1) == 0))
        ++end;
    return place + ": note: unexpected input: " + NextInput(input.substr(0, end), at, characters);
}

void OnParserMessage(const char* text, int start, int end, const char* production,
                     const char* /*symbol*/, int kind, int /*code*/)
{
    // A UTF-8 project's runs, text runs too, count decoded characters.
    const bool characters = g_host.fileRunCountsCharacters;
    const std::string_view input = RunInput();
    const auto [line, column] = LineAndColumn(input, start, characters);
    // A parse error is an error as the compilation's are.
    std::string message = g_host.inputName + ":" + std::to_string(line) + ":" +
                          std::to_string(column) + (kind == kParseError ? ": error: " : ": ") +
                          Text(text);
    // The engine names the last token it took; what it found instead is the
    // input after that token's end.
    const std::size_t after = kind == kParseError ? ByteOffset(input, end, characters) : 0;
    if (kind == kParseError) message += " next: " + NextInput(input, after, characters);
    if (production != nullptr && *production != '\0') message += " [" + Text(production) + "]";
    RunLine(message);
    if (kind == kParseError) RunLine(UnexpectedInputNote(input, after, characters));
    if (kind == kFailedExit || kind == kError || kind == kParseError || kind == kSemanticError)
        g_host.runFailed = true;
}

void OnException(const char* text)
{
    if (g_host.phase == EPhase::Project) {
        // Shown after the compilation, where most of them are diagnostics
        // that can be shown with their place (see ReportProject).
        g_host.projectExceptions.push_back(Text(text));
        return;
    }
    if (Text(text) == kUtf8Note) {
        // A note, not a failure: the run goes on.
        if (!g_host.quiet) RunLine("morvane: " + Text(text));
        return;
    }
    g_host.heldBack.push_back({"morvane: " + Text(text), Text(text)});
    g_host.runFailed = true;
}

void OnFileSuccess(const char* source, const char* target, const char* text)
{
    if (g_trace.Mode() == CEventTrace::EMode::Events)
        Line("file " + StreamNamed(Text(source)) + " -> " + StreamNamed(Text(target)) + ": " +
             Text(text));
}

void OnFileError(const char* source, const char* target, const char* text)
{
    // A run on a standard stream that has said why it failed ends there, as
    // a filter does.
    const bool said = g_host.runFailed || !g_host.heldBack.empty();
    g_host.runFailed = true;
    if (!g_host.streamNames.empty() && said && Text(text) == kTransformationFailure) return;
    RunLine("morvane: " + StreamNamed(Text(source)) + " -> " + StreamNamed(Text(target)) + ": " +
            StreamNamed(Text(text)));
}

// ---- arguments ----

EExit Usage(const std::string& text)
{
    Line("morvane: " + text);
    Line(kUsage);
    return EExit::WrongUsage;
}

// `text` as the time limit: a number of seconds above 0; else the error.
std::string ParseTimeLimit(const std::string& text, std::optional<double>& limit)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0)
        return "--time-limit needs a number of seconds above 0, not " + Quoted(text.c_str());
    limit = seconds;
    return {};
}

// A word of the command line as an option: "--name=value" is the option
// "--name" with its value, as getopt_long reads it; any other word is its
// own name without a value.
struct SOptionWord {
    std::string name;
    std::optional<std::string> value;
};

SOptionWord SplitOptionWord(const std::string& word)
{
    const std::size_t equals = word.find('=');
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) return {word, std::nullopt};
    return {word.substr(0, equals), word.substr(equals + 1)};
}

// Whether the long option `name` takes a value (and so may carry it after
// "="), and whether it is an option at all.
bool TakesValue(const std::string& name)
{
    static const char* const kWithValue[] = {"--explain", "--backup", "--config", "--extra",
                                             "--time-limit"};
    return std::any_of(std::begin(kWithValue), std::end(kWithValue),
                       [&](const char* option) { return name == option; });
}

bool IsOptionName(const std::string& name)
{
    static const char* const kFlags[] = {"--append", "--no-actions", "--check",   "--events",
                                         "--tokens", "--quiet",      "--version", "--help"};
    return TakesValue(name) || std::any_of(std::begin(kFlags), std::end(kFlags),
                                           [&](const char* option) { return name == option; });
}

// The options, or empty after a usage error was reported.
std::optional<SOptions> ParseArguments(const std::vector<std::string>& arguments)
{
    SOptions options;
    bool seenProject = false, seenText = false, seenOutput = false, seenFolder = false;
    bool seenConfig = false, seenExtra = false, seenTimeLimit = false, seenBackup = false;
    bool seenInputArgument = false;
    bool optionsEnded = false;  // after "--" every word is an argument
    auto wrong = [](const std::string& text) {
        Usage(text);
        return std::optional<SOptions>();
    };
    // A lone argument is the input file, as after -i.
    auto argument = [&](const std::string& word) {
        if (seenInputArgument || !options.inputFiles.empty()) return "unexpected argument " + word;
        seenInputArgument = true;
        options.inputFiles.push_back(word);
        return std::string();
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (optionsEnded) {
            // Words after "--" are arguments, also those that start with "-".
            const std::string error = argument(arguments[i]);
            if (!error.empty()) return wrong(error);
            continue;
        }
        // A long option may carry its value after "=", as getopt_long reads
        // it: "--time-limit=5".
        const SOptionWord split = SplitOptionWord(arguments[i]);
        const std::string& word = split.name;
        // An option with a value: the one after "=" or the next argument, given once.
        auto value = [&](bool& seen, std::string& target) {
            if (seen) return word + " given twice";
            if (split.value) {
                target = *split.value;
            } else {
                if (i + 1 >= arguments.size()) return word + " needs a value";
                target = arguments[++i];
            }
            seen = true;
            return std::string();
        };
        std::string error;
        std::string text;
        if (word == "--") {
            optionsEnded = true;
            continue;
        } else if (split.value && !TakesValue(word)) {
            error = IsOptionName(word) ? word + " takes no value" : "unknown option " + word;
        } else if (word == "-p") {
            error = value(seenProject, options.project);
        } else if (word == "--explain") {
            // Names the project unless -p came first: "--explain PROJECT" or
            // "-p PROJECT --explain".
            options.explain = true;
            const bool named =
                split.value || (!seenProject && i + 1 < arguments.size() &&
                                !arguments[i + 1].empty() && arguments[i + 1].front() != '-');
            if (named) error = value(seenProject, options.project);
        } else if (word == "-i") {
            // Given as often as there are inputs.
            bool again = false;
            error = value(again, text);
            if (error.empty()) options.inputFiles.push_back(text);
        } else if (word == "-O") {
            error = value(seenFolder, text);
            if (error.empty()) options.outputFolder = text;
        } else if (word == "--backup") {
            error = value(seenBackup, text);
            if (error.empty()) options.backup = text;
        } else if (word == "-t") {
            error = value(seenText, text);
            if (error.empty()) options.inputText = text;
        } else if (word == "-o") {
            error = value(seenOutput, text);
            if (error.empty()) options.output = text;
        } else if (word == "--config") {
            error = value(seenConfig, text);
            if (error.empty()) options.config = text;
        } else if (word == "--extra") {
            error = value(seenExtra, options.extra);
        } else if (word == "--time-limit") {
            error = value(seenTimeLimit, text);
            if (error.empty()) error = ParseTimeLimit(text, options.timeLimit);
        } else if (word == "--append") {
            options.append = true;
        } else if (word == "--no-actions") {
            options.noActions = true;
        } else if (word == "--check") {
            options.check = true;
        } else if (word == "--events") {
            options.events = true;
        } else if (word == "--tokens") {
            options.tokens = true;
        } else if (word == "--quiet") {
            options.quiet = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (!word.empty() && word.front() == '-' && !NamesStandardStream(word)) {
            error = "unknown option " + word;
        } else {
            error = argument(word);
        }
        if (!error.empty()) return wrong(error);
    }
    if (options.help || options.version) return options;
    if (!seenProject) return wrong("no PROJECT given (-p)");
    if (options.project.empty()) return wrong("empty PROJECT");
    // Standard input is the text's, and the backup is a file to keep.
    if (NamesStandardStream(options.project))
        return wrong("PROJECT must be a file: - (standard input) is the input's");
    if (options.events && options.tokens) return wrong("--events and --tokens exclude each other");
    const bool seenInput = !options.inputFiles.empty();
    if (seenInput && seenText) return wrong("-i and -t exclude each other");
    // "-" names the standard streams: standard input is the default input,
    // standard output the default output.
    const bool standardInput =
        std::any_of(options.inputFiles.begin(), options.inputFiles.end(),
                    [](const std::string& f) { return NamesStandardStream(f); });
    if (standardInput) {
        if (seenFolder || seenBackup || options.inputFiles.size() > 1)
            return wrong("standard input (-i -) is one input and no file: not with -O or --backup");
        options.inputFiles.clear();
    }
    if (options.output && NamesStandardStream(*options.output)) {
        if (options.append) return wrong("--append needs an output file (-o FILE), not -o -");
        options.output.reset();
        seenOutput = false;
    }
    if (options.inputFiles.size() == 1) options.inputFile = options.inputFiles.front();
    if (options.check && (seenInput || seenText || seenOutput || seenFolder || seenBackup))
        return wrong("--check takes no input or output");
    if (options.explain &&
        (seenInput || seenText || seenOutput || seenFolder || seenBackup || options.check))
        return wrong("--explain takes no input, output or --check");
    if (seenFolder) {
        if (!seenInput) return wrong("-O needs at least one input file (-i)");
        if (seenOutput) return wrong("-O and -o exclude each other");
        if (options.append) return wrong("--append does not go with -O");
        if (seenBackup) return wrong("--backup does not go with -O");
    } else if (options.inputFiles.size() > 1) {
        return wrong("several input files (-i) need an output folder (-O)");
    }
    if (seenBackup) {
        if (!seenInput) return wrong("--backup needs an input file (-i)");
        if (options.append) return wrong("--backup does not go with --append");
        if (options.backup->empty()) return wrong("empty --backup FILE");
        if (NamesStandardStream(*options.backup))
            return wrong("--backup FILE must be a file, not - (standard output)");
    }
    if (options.append && !seenOutput) return wrong("--append needs -o");
    return options;
}

// ---- the engine library ----

std::string VersionText(int major, int minor, int release)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

// The engine version this host is built for, and its own version.
std::string HostVersion() { return VersionText(kVersionMajor, kVersionMinor, kVersionRelease); }

// Whether the loader would find the engine library, looked for without
// loading it (loading is most of a start's cost): in the folders the loader
// searches, the host's run path, LD_LIBRARY_PATH, its cache of system
// libraries and the system's library folders.
bool EngineLibraryFound()
{
    std::error_code error;
    auto exists = [&](const fs::path& folder) {
        return !folder.empty() && fs::exists(folder / kEngineLibrary, error);
    };
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && exists(program.parent_path().parent_path() / kLibraryFolder)) return true;
    if (const char* paths = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest = paths;
        while (!rest.empty()) {
            const std::size_t colon = std::min(rest.find(':'), rest.size());
            if (exists(fs::path(std::string(rest.substr(0, colon))))) return true;
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    // The cache lists each library's full path as a string of its own.
    std::string reason;
    if (const std::optional<std::string> cache = ReadFile("/etc/ld.so.cache", reason)) {
        const std::string name = std::string("/") + kEngineLibrary + '\0';
        for (std::size_t at = cache->find(name); at != std::string::npos;
             at = cache->find(name, at + 1)) {
            const std::size_t nul = cache->rfind('\0', at);
            const std::size_t start = nul == std::string::npos ? 0 : nul + 1;
            if (fs::exists(cache->substr(start, at + name.size() - 1 - start), error)) return true;
        }
    }
    for (const char* folder : {"/lib", "/usr/lib", "/lib64", "/usr/lib64"})
        if (exists(folder)) return true;
    return false;
}

// Loads the engine and binds its exports; false after the failure was
// reported.
bool LoadEngine(SEngine& engine)
{
    dlerror();
    void* library = dlopen(kEngineLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        Line("morvane: " + (reason ? Text(reason) : std::string(kEngineLibrary)));
        return false;
    }
    bool bound = true;
    auto bind = [&](auto& function, const char* name) {
        if (!bound) return;
        dlerror();
        void* address = dlsym(library, name);
        if (address == nullptr) {
            const char* reason = dlerror();
            Line("morvane: " + (reason ? Text(reason) : std::string(name) + ": not found"));
            bound = false;
            return;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    // The version first: another version may lack exports this host binds.
    bind(engine.versionMajor, "_GetVersionMajor");
    bind(engine.versionMinor, "_GetVersionMinor");
    bind(engine.versionRelease, "_GetVersionRelease");
    if (!bound) return false;
    const std::string version =
        VersionText(engine.versionMajor(), engine.versionMinor(), engine.versionRelease());
    if (version != HostVersion()) {
        Line("morvane: " + std::string(kEngineLibrary) + " is version " + version + ", not " +
             HostVersion());
        return false;
    }
    bind(engine.free, "_Free");
    bind(engine.getApi, "_MV_Get_Api");
    bind(engine.backupTransform, "_BackupTransform");
    bind(engine.setOnBeginDocument, "_SetOnBeginDocument");
    bind(engine.setOnEndDocument, "_SetOnEndDocument");
    bind(engine.setOnEnterProduction, "_SetOnEnterProduction");
    bind(engine.setOnExitProduction, "_SetOnExitProduction");
    bind(engine.setOnAcceptToken, "_SetOnAcceptToken");
    bind(engine.setOnBeginBranch, "_SetOnBeginBranch");
    bind(engine.setOnEndBranch, "_SetOnEndBranch");
    bind(engine.setOnParserMessage, "_SetOnParserMessage");
    bind(engine.setOnException, "_SetOnException");
    bind(engine.setOnFileSuccess, "_SetOnFileSuccess");
    bind(engine.setOnFileError, "_SetOnFileError");
    bind(engine.loadProject, "_LoadProject");
    bind(engine.compileProject, "_CompileProject");
    bind(engine.setConfigParam, "_SetConfigParam");
    bind(engine.transformFile, "_TransformFile");
    bind(engine.transformTextToText, "_TransformTextToText");
    bind(engine.enableActions, "_EnableActions");
    bind(engine.setContinueFn, "_SetContinueFn");
    return bound;
}

void SetCallbacks(const SEngine& engine, bool events)
{
    engine.setOnException(&OnException);
    engine.setOnParserMessage(&OnParserMessage);
    engine.setOnFileError(&OnFileError);
    // The tokens' offsets feed the trace, the progress line and the input's
    // place of a script error.
    engine.setOnAcceptToken(&OnAcceptToken);
    if (!events) return;
    engine.setOnBeginDocument(&OnBeginDocument);
    engine.setOnEndDocument(&OnEndDocument);
    engine.setOnEnterProduction(&OnEnterProduction);
    engine.setOnExitProduction(&OnExitProduction);
    engine.setOnAcceptToken(&OnAcceptToken);
    engine.setOnBeginBranch(&OnBeginBranch);
    engine.setOnEndBranch(&OnEndBranch);
    engine.setOnFileSuccess(&OnFileSuccess);
}

// ---- the project ----

// The signals that stop a run: Ctrl-C, a polite kill, a closed terminal.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Whether `signal` was ignored when the host started (as `nohup` ignores
// SIGHUP); such a signal stays ignored.
bool IgnoredAtStart(int signal)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

// Gives the stop signals that were not ignored when the host started the
// handler `handler` with the flags `flags`.
void HandleStopSignals(void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (const int signal : kStopSignals) {
        if (!IgnoredAtStart(signal)) sigaction(signal, &action, nullptr);
    }
}

// The packed project's file and folder while a stop signal before the first
// run would end the process with them still on the disk; set before the
// handler below is installed and left alone while it is.
struct SPackedOnDisk {
    std::string file;
    std::string folder;
};
SPackedOnDisk g_packedOnDisk;

// Before the first run a stop signal keeps its usual effect, ending the
// process; it removes the packed project first, with calls that are safe in
// a handler. The handler is reset as it is entered, so the signal raised
// again ends the process once the handler returns.
void OnStopBeforeRun(int signal)
{
    const int saved = errno;
    ::unlink(g_packedOnDisk.file.c_str());
    ::rmdir(g_packedOnDisk.folder.c_str());
    ::raise(signal);
    errno = saved;
}

// While it lives the stop signals are held back, so that none comes between
// the folder's making and the handler that removes it.
class CStopSignalsHeld {
public:
    CStopSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kStopSignals) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~CStopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    CStopSignalsHeld(const CStopSignalsHeld&) = delete;
    CStopSignalsHeld& operator=(const CStopSignalsHeld&) = delete;

private:
    sigset_t m_before{};
};

// A temporary folder holding the packed project file; removed with it, and
// by a stop signal that ends the host before its first run.
class CPackedProject {
public:
    CPackedProject() = default;
    CPackedProject(const CPackedProject&) = delete;
    CPackedProject& operator=(const CPackedProject&) = delete;
    ~CPackedProject()
    {
        if (m_folder.empty()) return;
        // A handler still removing the folder is no longer needed: the
        // signals the first run did not take over get their usual effect back.
        for (const int signal : kStopSignals) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            if (current.sa_handler == &OnStopBeforeRun) {
                struct sigaction usual {};
                usual.sa_handler = SIG_DFL;
                sigemptyset(&usual.sa_mask);
                sigaction(signal, &usual, nullptr);
            }
        }
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Packs the source at the absolute path `source` into a project file of
    // the same base name (which names the project and may pick its start
    // rule); answers its path, or empty after the failure was reported.
    std::string Pack(const std::string& given, const fs::path& source)
    {
        std::string error;
        std::optional<std::string> text = ReadFile(source.string(), error);
        if (!text) {
            Line("morvane: " + given + ": cannot read: " + error);
            return {};
        }
        const std::string name = source.stem().string();
        SSourceText kept{std::move(*text), name, source.parent_path().string()};
        SProjectSource project = ReadSource(kept);
        for (const SSourceError& e : project.errors)
            Line(given + ":" + std::to_string(e.line) + ": error: " + e.text);
        if (!project.errors.empty()) return {};

        const CStopSignalsHeld held;
        std::error_code tempError;
        std::string pattern = (fs::temp_directory_path(tempError) / "morvane-XXXXXX").string();
        if (tempError || mkdtemp(pattern.data()) == nullptr) {
            Line("morvane: cannot make a temporary folder: " +
                 (tempError ? tempError.message() : std::string(std::strerror(errno))));
            return {};
        }
        m_folder = pattern;
        std::string packed = (m_folder / (name + kProjectExtension)).string();
        RemoveOnStop(packed);
        const std::string reason =
            WriteFileAtomically(packed, CMvpWriter().ProjectFile(project.file).Bytes());
        if (!reason.empty()) {
            Line("morvane: " + packed + ": cannot write: " + reason);
            return {};
        }
        g_host.sourceText = std::move(kept);
        return packed;
    }

    // The source read, parsed as it is packed.
    static SProjectSource ReadSource(const SSourceText& source)
    {
        SProjectSource project = ReadProjectSource(source.text, source.name);
        if (project.errors.empty()) KeepPreprocessorPath(project.file, source.folder);
        return project;
    }

private:
    // Up to the first run a stop signal that ends the host removes the
    // packed project `packed` (written or not yet) and its folder first.
    // Called while the stop signals are held back: a signal that came while
    // the file was written is taken once it is complete or refused.
    void RemoveOnStop(const std::string& packed) const
    {
        g_packedOnDisk = {packed, m_folder.string()};
        HandleStopSignals(&OnStopBeforeRun, SA_RESETHAND);
    }

    // The engine takes a relative preprocessor project against the project
    // file's folder; the packed file lies elsewhere, so the path is made
    // absolute against the source's folder, where the source meant it.
    static void KeepPreprocessorPath(SProjectFile& file, const fs::path& folder)
    {
        for (SSectionFields& section : file.options) {
            for (SOptionFields& option : section.options) {
                if (option.key == "Preprocessor" && !option.text.empty() &&
                    fs::path(option.text).is_relative())
                    option.text = (folder / option.text).lexically_normal().string();
            }
        }
    }

    fs::path m_folder;  // empty until made
};

// The parsed project source, read again from its text at the first call;
// null when the project is no source.
const SProjectSource* KeptSource()
{
    if (!g_host.source && g_host.sourceText) {
        g_host.source = CPackedProject::ReadSource(*g_host.sourceText);
        g_host.sourceText.reset();
    }
    return g_host.source ? &*g_host.source : nullptr;
}

// ---- what the compilation reported ----

// Diagnostic pages (the kind of element a diagnostic concerns) and fields
// (which of its texts), as the engine's diagnostic list has them.
constexpr int kTokenPage = 1;
constexpr int kProductionPage = 5;
constexpr int kElementPage = 8;
constexpr int kActionField = 3;
constexpr int kReturnTypeField = 4;
constexpr int kParametersField = 5;
// Diagnostic levels that are errors: a strong error and an interpreter
// message of the error kinds.
constexpr int kLevelError = 1;
constexpr int kLevelInterpreterError = 4;

bool IsErrorLevel(int level) { return level == kLevelError || level == kLevelInterpreterError; }

// The text of the element `place` names that `field` concerns, as the
// engine counts positions in it: the engine reads a production's rule text
// with CR LF line ends (the source stores LF).
std::optional<std::string> EngineText(const SProjectFile& file, const SSourcePlace& place,
                                      int field)
{
    if (place.kind == "production") {
        for (const SProjectHead& head : file.productions) {
            if (head.key != place.name) continue;
            std::string text;
            for (const char c : head.fields.element.text) {
                if (c == '\n') text += '\r';
                text += c;
            }
            return text;
        }
        return std::nullopt;
    }
    const bool token = place.kind == "token";
    for (const SProjectElement& element : token ? file.tokens : file.elements) {
        if (element.key != place.name) continue;
        return token && field == kActionField ? element.fields.csqu : element.fields.text;
    }
    return std::nullopt;
}

// Line and column in the project source of the diagnostic `d`: the start
// of the text it concerns, moved by its position in that text; empty when
// the source has no element of its name.
std::optional<std::pair<long, long>> SourcePlace(const SProjectSource& source,
                                                 const SMV_Diagnostic& d)
{
    // The page tells a token from a production or script element of the same name.
    auto fitsPage = [&](const SSourcePlace& place) {
        switch (d.page) {
        case kTokenPage:
            return place.kind == "token";
        case kProductionPage:
            return place.kind == "production";
        case kElementPage:
            return place.kind != "token" && place.kind != "production";
        default:
            return true;
        }
    };
    const SSourcePlace* found = nullptr;
    for (const SSourcePlace& place : source.places) {
        if (place.name != d.production) continue;
        if (fitsPage(place)) {
            found = &place;
            break;
        }
        if (!found) found = &place;
    }
    if (!found) return std::nullopt;
    // Parameters and return type are attributes of the header.
    if (d.field == kReturnTypeField || d.field == kParametersField)
        return std::make_pair(static_cast<long>(found->headerLine), 1L);
    const bool action = found->kind == "token" && d.field == kActionField;
    const int first = action ? found->actionLine : found->textLine;
    const std::optional<std::string> text = EngineText(source.file, *found, d.field);
    if (first == 0 || !text) return std::make_pair(static_cast<long>(found->headerLine), 1L);
    const auto [line, column] = LineAndColumn(*text, std::max(d.startPos, 0), /*utf8=*/false);
    return std::make_pair(first + line - 1, column);
}

// `PROJECT[:LINE:COLUMN]: error|warning: TEXT [production]`.
std::string DiagnosticLine(const SMV_Diagnostic& d)
{
    std::string line = g_host.project;
    if (const SProjectSource* source = KeptSource()) {
        if (const auto place = SourcePlace(*source, d))
            line += ":" + std::to_string(place->first) + ":" + std::to_string(place->second);
    }
    line += IsErrorLevel(d.level) ? ": error: " : ": warning: ";
    line += d.text;
    if (!d.production.empty()) line += " [" + d.production + "]";
    return line;
}

// Shows what loading and compiling reported, each line once: the
// diagnostics with their place (warnings only with --check), then the
// engine's other messages (an error it also handed to OnException is shown
// once, as a diagnostic). Answers whether any error was shown.
bool ReportProject(bool loaded, bool compiled)
{
    std::vector<std::string> shown;
    auto show = [&](const std::string& line) {
        if (std::find(shown.begin(), shown.end(), line) != shown.end()) return;
        shown.push_back(line);
        Line(line);
    };
    std::vector<std::string> diagnosed;  // texts of the errors shown as diagnostics
    bool error = false;
    // A failed load leaves no diagnostics of its own: its exceptions say why.
    if (loaded && g_host.api != nullptr) {
        const SMV_Diagnostics diagnostics = g_host.api->GetDiagnostics();
        if (compiled) g_host.fileRunCountsCharacters = diagnostics.fileRunCountsCharacters;
        g_host.diagnosticsSeen = diagnostics.entries.size();
        for (const SMV_Diagnostic& d : diagnostics.entries) {
            const bool isError = IsErrorLevel(d.level);
            if (!isError && !g_host.warnings) continue;
            show(DiagnosticLine(d));
            if (isError) {
                diagnosed.push_back(d.text);
                error = true;
            }
        }
    }
    for (const std::string& text : g_host.projectExceptions) {
        if (std::find(diagnosed.begin(), diagnosed.end(), text) != diagnosed.end()) continue;
        show(g_host.check ? g_host.project + ": error: " + text : "morvane: " + text);
        error = true;
    }
    g_host.projectExceptions.clear();
    return error;
}

// Shows the lines a run held back, after the engine call returned. An
// exception that the run also entered in the diagnostic list with the
// script function it came from is shown as that diagnostic, with its place.
void FlushRun()
{
    std::vector<SMV_Diagnostic> placed;   // the run's errors that name a function
    std::vector<SMV_Diagnostic> earlier;  // such errors of the runs before, the latest first
    const bool exceptions =
        std::any_of(g_host.heldBack.begin(), g_host.heldBack.end(),
                    [](const SHost::SRunLine& held) { return held.exception.has_value(); });
    if (exceptions && g_host.api != nullptr) {
        SMV_Diagnostics diagnostics = g_host.api->GetDiagnostics();
        // A list emptied since (a preprocessor's run empties it) holds only the run's entries.
        const std::size_t first =
            diagnostics.entries.size() >= g_host.diagnosticsSeen ? g_host.diagnosticsSeen : 0;
        for (std::size_t i = 0; i < diagnostics.entries.size(); ++i) {
            const SMV_Diagnostic& d = diagnostics.entries[i];
            if (!IsErrorLevel(d.level) || d.production.empty()) continue;
            if (i >= first)
                placed.push_back(d);
            else
                earlier.insert(earlier.begin(), d);
        }
        g_host.diagnosticsSeen = diagnostics.entries.size();
    }
    for (const SHost::SRunLine& held : g_host.heldBack) {
        auto matches = [&](const SMV_Diagnostic& d) {
            return held.exception && d.text == *held.exception;
        };
        auto diagnostic = std::find_if(placed.begin(), placed.end(), matches);
        // The list holds an error once per place: a later run (another input
        // of -O) that fails at the same place adds no entry of its own.
        if (diagnostic == placed.end()) {
            const auto again = std::find_if(earlier.begin(), earlier.end(), matches);
            if (again != earlier.end()) diagnostic = placed.insert(placed.end(), *again);
        }
        if (diagnostic == placed.end()) {
            Line(held.line);
            continue;
        }
        Line(DiagnosticLine(*diagnostic));
        if (g_host.lastTokenStart >= 0) {
            // Where the input stood: the last token the run read.
            const bool characters = g_host.fileRunCountsCharacters;
            const std::string_view input = RunInput();
            const auto [line, column] = LineAndColumn(input, g_host.lastTokenStart, characters);
            const std::size_t from = ByteOffset(input, g_host.lastTokenStart, characters);
            const std::size_t to = ByteOffset(input, g_host.lastTokenEnd, characters);
            Line(g_host.inputName + ":" + std::to_string(line) + ":" + std::to_string(column) +
                 ": note: the last token read: " +
                 QuotedText(
                     input.substr(from, std::min<std::size_t>(to > from ? to - from : 0, 40))));
        }
        placed.erase(diagnostic);
    }
    g_host.heldBack.clear();
}

// Loads and compiles the project; false after the failure was reported.
// With --explain `listing` receives the run tables.
bool OpenProject(const SEngine& engine, const SOptions& options, CPackedProject& packed,
                 std::string& listing)
{
    std::error_code error;
    const fs::path path = fs::absolute(options.project, error);
    if (error) {
        Line("morvane: " + options.project + ": " + error.message());
        return false;
    }
    std::string file = path.string();
    if (path.extension() == kSourceExtension) {
        file = packed.Pack(options.project, path);
        if (file.empty()) return false;
    }
    const bool loaded = engine.loadProject(file.c_str());
    // Only a compilation reads the actions flag: without actions it compiles
    // the conditions alone, so no action can run.
    if (loaded && options.noActions) engine.enableActions(false);
    bool compiled = false;
    if (loaded && options.explain && g_host.api != nullptr) {
        // The tables come also from a compilation that failed on LL(1)
        // conflicts, the conflicting steps marked.
        listing = g_host.api->CompileForListing(&compiled);
    } else {
        compiled = loaded && engine.compileProject();
    }
    const bool reported = ReportProject(loaded, compiled);
    if (compiled) return true;
    // A failure the engine did not word (a compilation that fails before it
    // made an engine reports nothing) still gets a line.
    if (!reported) {
        const std::string text =
            loaded ? "the project could not be compiled" : "the project could not be loaded";
        Line(options.check ? options.project + ": error: " + text
                           : "morvane: " + options.project + ": " + text);
    }
    return false;
}

// ---- stopping a run ----

volatile sig_atomic_t g_stopSignal = 0;  // the signal received during the run, or 0

void OnStopSignal(int signal) { g_stopSignal = signal; }

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

// The engine's continue function: false once the run is to stop.
bool ContinueRun()
{
    // Asked during long actions too: the progress line moves on with them.
    if (g_host.progress) g_host.progress->Tick();
    if (g_stopSignal != 0) return false;
    if (g_host.deadline && std::chrono::steady_clock::now() >= *g_host.deadline)
        g_host.timedOut = true;
    return !g_host.timedOut;
}

// From the first run on, up to the host's end, the stop signals stop the run
// instead of the process: a signal that comes once a run's output is in
// place must neither end the process nor turn the run into a failure. A
// signal ignored when the host started stays ignored.
void CatchStopSignals()
{
    if (g_host.stopSignalsCaught) return;
    g_host.stopSignalsCaught = true;
    HandleStopSignals(&OnStopSignal, SA_RESTART);
}

// While it lives, the time limit stops the run; the stop signals are caught
// from then on.
class CStoppableRun {
public:
    explicit CStoppableRun(const SOptions& options)
    {
        if (options.timeLimit) {
            // Longer than any run, short enough for the clock's range.
            constexpr double kLongest = 1e9;
            g_host.deadline =
                std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::min(*options.timeLimit, kLongest)));
        }
        CatchStopSignals();
    }
    ~CStoppableRun() { g_host.deadline.reset(); }
    CStoppableRun(const CStoppableRun&) = delete;
    CStoppableRun& operator=(const CStoppableRun&) = delete;
};

// Whether the run was stopped; the reason is reported.
bool ReportStop(const SOptions& options)
{
    if (g_stopSignal != 0) {
        Line("morvane: the run was stopped by " + SignalName(g_stopSignal));
        g_host.endSignal = g_stopSignal;
        return true;
    }
    if (g_host.timedOut) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *options.timeLimit);
        Line(std::string("morvane: the run was stopped after the time limit of ") + seconds + " s");
        return true;
    }
    return false;
}

// A file run's end: once the engine says it succeeded its target is in
// place, and a stop request that came meanwhile changes nothing (main says
// so); else a stop is reported.
EExit FileRunResult(const SOptions& options, bool done)
{
    if (done && !g_host.runFailed) return EExit::Success;
    ReportStop(options);
    return EExit::RunFailed;
}

// Ends the process by `signal` with its default action, as a filter that a
// signal stopped ends once it has cleaned up.
void EndBySignal(int signal)
{
    std::fflush(nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

// ---- the run ----

bool WriteOutput(const SOptions& options, const std::string& text)
{
    if (!options.output) {
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                             std::fflush(stdout) == 0;
        if (!written) Line("morvane: cannot write the standard output: " + Text(strerror(errno)));
        return written;
    }
    std::error_code error;
    const std::string target = fs::absolute(*options.output, error).string();
    std::string reason;
    if (error) {
        reason = error.message();
    } else {
        reason = options.append ? AppendToFile(target, text) : WriteFileAtomically(target, text);
    }
    if (reason.empty()) return true;
    Line("morvane: " + g_host.inputName + " -> " + *options.output + ": cannot write: " + reason);
    return false;
}

// Whether the absolute paths `a` and `b` name one file: the same file when
// both exist, else the same path.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) return same;
    }
    return a.lexically_normal() == b.lexically_normal();
}

// --backup: the input is copied to the backup file, then transformed into
// the output, or into itself without -o; the original stays as the backup.
EExit TransformWithBackup(const SEngine& engine, const SOptions& options)
{
    std::error_code error;
    const fs::path source = fs::absolute(*options.inputFile, error);
    const fs::path target = options.output ? fs::absolute(*options.output, error) : source;
    const fs::path backup = fs::absolute(*options.backup, error);
    if (error) {
        Line("morvane: " + error.message());
        return EExit::RunFailed;
    }
    // The copy would replace the original it is to keep, or the run would
    // overwrite the copy.
    if (SameFile(backup, source) || SameFile(backup, target))
        return Usage("--backup FILE must be another file than the input and the output");
    g_host.inputName = *options.inputFile;
    g_host.inputPath = source.string();
    bool done = false;
    {
        const CStoppableRun stoppable(options);
        const CRunDisplays displays;
        done = engine.backupTransform(source.c_str(), backup.c_str(), target.c_str(),
                                      options.extra.c_str());
    }
    FlushRun();
    return FileRunResult(options, done);
}

// -O: each input transformed into the folder under its own name, one file
// run each in a fresh start scope; one line per input on standard output.
EExit TransformIntoFolder(const SEngine& engine, const SOptions& options)
{
    std::error_code error;
    const fs::path folder = fs::absolute(*options.outputFolder, error);
    if (error || !fs::is_directory(folder, error)) {
        Line("morvane: " + *options.outputFolder + ": not a folder");
        return EExit::RunFailed;
    }
    // Two inputs of one name would write one target: refused before any run.
    std::vector<std::string> names;
    for (const std::string& input : options.inputFiles) {
        const std::string name = fs::path(input).filename().string();
        if (name.empty() || name == "." || name == "..")
            return Usage("-i " + input + " names no file");
        const auto same = std::find(names.begin(), names.end(), name);
        if (same != names.end()) {
            return Usage("-i " + options.inputFiles[same - names.begin()] + " and -i " + input +
                         " would both be written to " +
                         (fs::path(*options.outputFolder) / name).string());
        }
        names.push_back(name);
    }
    bool anyFailed = false;
    for (std::size_t i = 0; i < options.inputFiles.size(); ++i) {
        const std::string& input = options.inputFiles[i];
        const std::string shown = (fs::path(*options.outputFolder) / names[i]).string();
        const std::string source = fs::absolute(input, error).string();
        const std::string target = (folder / names[i]).string();
        g_host.inputName = input;
        g_host.inputPath = source;
        g_host.inputText.reset();
        g_host.runFailed = false;
        bool done = false;
        {
            const CStoppableRun stoppable(options);
            const CRunDisplays displays;
            done =
                engine.transformFile(source.c_str(), target.c_str(), /*newScope=*/true,
                                     /*lastInput=*/true, /*append=*/false, options.extra.c_str());
        }
        FlushRun();
        // A stop that came after this file's output was in place stops the
        // files after it.
        const bool ok = done && !g_host.runFailed;
        const bool last = i + 1 == options.inputFiles.size();
        const bool stopped = !(ok && last) && ReportStop(options);
        std::printf("%s -> %s: %s\n", input.c_str(), shown.c_str(), ok ? "ok" : "failed");
        std::fflush(stdout);
        anyFailed = anyFailed || !ok;
        // A stop ends the whole call, not only the run it came in.
        if (stopped) break;
    }
    return anyFailed ? EExit::RunFailed : EExit::Success;
}

// Why the input file `given` cannot be a run's input, as a filter says it
// before it reads: it cannot be found or read, or it is too large (see
// foundation/boundedread.h); "" when nothing is known against it. Only a
// regular file is opened here: opening a fifo would wait for its writer.
std::string RefuseInputFile(const std::string& given)
{
    struct stat status = {};
    if (::stat(given.c_str(), &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return {};
    if (static_cast<std::uint64_t>(status.st_size) >= bounded_read::kMaxInputBytes)
        return "an input of 2 GiB or more is refused: the positions of a run would not fit";
    const int fd = ::open(given.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

// A file run from -i (or the lone input argument, or standard input) into
// -o (or standard output): the input is mapped and the output streamed, on
// every road alike (tools/stdstreams.h). In a fresh start scope unless it
// appends.
EExit TransformFile(const SEngine& engine, const SOptions& options)
{
    CStandardOutputRelay standardOutput;
    CStandardInputFile standardInput;
    std::string source;
    std::string target;
    std::string reason;
    if (!options.output) {
        const std::optional<std::string> path = standardOutput.Open(reason);
        if (!path) {
            Line("morvane: cannot write the standard output: " + reason);
            return EExit::RunFailed;
        }
        target = *path;
    }
    g_host.inputName = options.inputFile ? *options.inputFile : "<stdin>";
    if (options.inputFile) {
        std::error_code error;
        source = fs::absolute(*options.inputFile, error).string();
        if (error) reason = error.message();
        // A run on standard output has a filter's word for an input it
        // cannot take; a file run's failures are the engine's.
        if (!options.output && reason.empty()) reason = RefuseInputFile(*options.inputFile);
    } else {
        const std::optional<std::string> path = standardInput.Open(reason);
        if (path) source = *path;
    }
    if (!reason.empty()) {
        Line("morvane: " + g_host.inputName + ": cannot read: " + reason);
        return EExit::RunFailed;
    }
    if (options.output) {
        std::error_code error;
        target = fs::absolute(*options.output, error).string();
        if (error) {
            Line("morvane: " + error.message());
            return EExit::RunFailed;
        }
    }
    // Messages name the standard streams, and the files of a run on one as
    // given, as a filter does.
    if (!options.inputFile || !options.output) {
        g_host.streamNames = {{source, g_host.inputName},
                              {target, options.output ? *options.output : "<stdout>"}};
    }
    g_host.inputPath = source;
    // A file run in a fresh start scope writes its target afresh even when
    // asked to append; an appending run takes the start scope that the
    // compilation made, which no run has used yet.
    bool done = false;
    {
        const CStoppableRun stoppable(options);
        const CRunDisplays displays;
        done = engine.transformFile(source.c_str(), target.c_str(), /*newScope=*/!options.append,
                                    /*lastInput=*/true, options.append, options.extra.c_str());
    }
    const std::string outputFailure = standardOutput.Close();
    FlushRun();
    if (!outputFailure.empty()) {
        Line("morvane: cannot write the standard output: " + outputFailure);
        return EExit::RunFailed;
    }
    return FileRunResult(options, done);
}

// A run of the text of -t; its result goes to standard output or -o.
EExit TransformText(const SEngine& engine, const SOptions& options)
{
    g_host.inputName = "<text>";
    g_host.inputText = *options.inputText;
    const char* result = nullptr;
    {
        const CStoppableRun stoppable(options);
        const CRunDisplays displays;
        result = engine.transformTextToText(g_host.inputText->c_str(), /*newScope=*/true,
                                            /*lastInput=*/true, options.extra.c_str());
    }
    FlushRun();
    if (ReportStop(options) || result == nullptr || g_host.runFailed) return EExit::RunFailed;
    return WriteOutput(options, result) ? EExit::Success : EExit::RunFailed;
}

EExit Transform(const SEngine& engine, const SOptions& options)
{
    g_host.phase = EPhase::Run;
    if (options.outputFolder) return TransformIntoFolder(engine, options);
    if (options.backup) return TransformWithBackup(engine, options);
    if (options.inputText) return TransformText(engine, options);
    return TransformFile(engine, options);
}

// A check or an explanation ran no script and wrote nothing but standard
// output and standard error, so once they are written nothing is left for the
// engine's objects to do at the end: the process ends without taking the
// compiled project down piece by piece (a few percent of a large grammar's
// compile). Not with a trace of events, whose lines the host writes as it
// goes, and not where a leak check at the end counts on everything being freed.
bool LeaveEngineAtExit(const SOptions& options)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)options;
    return false;
#else
    return (options.check || options.explain) && !options.events && !options.tokens;
#endif
}

EExit RunHost(const std::vector<std::string>& arguments)
{
    const std::optional<SOptions> parsed = ParseArguments(arguments);
    if (!parsed) return EExit::WrongUsage;
    const SOptions& options = *parsed;
    if (options.help) {
        std::printf("%s\n%s", kUsage, kHelp);
        return EExit::Success;
    }
    // Known when the host was built: the only engine it accepts is this
    // version, so answering loads no library (most of a start's cost).
    if (options.version) {
        const std::string engineVersion =
            VersionText(engine_version::kMajor, engine_version::kMinor, engine_version::kRelease);
        if (EngineLibraryFound()) {
            std::printf("morvane %s (engine %s)\n", HostVersion().c_str(), engineVersion.c_str());
        } else {
            std::printf("morvane %s (engine %s: no %s found)\n", HostVersion().c_str(),
                        engineVersion.c_str(), kEngineLibrary);
        }
        return EExit::Success;
    }

    SEngine engine;
    if (!LoadEngine(engine)) return EExit::EngineFailed;

    g_host.check = options.check;
    g_host.warnings = options.check || options.explain;
    g_host.quiet = options.quiet;
    g_host.events = options.events || options.tokens;
    g_host.project = options.project;
    if (options.events || options.tokens) {
        g_trace = CEventTrace(
            options.events ? CEventTrace::EMode::Events : CEventTrace::EMode::Tokens, &Line);
    }
    g_host.progress.emplace(!options.quiet && !g_host.events && !options.check && !options.explain);
    SetCallbacks(engine, g_host.events);
    // Only its diagnostics are asked of the interface object.
    g_host.api = engine.getApi();
    // Before the compilation, which hands it to the interpreter.
    engine.setContinueFn(&ContinueRun);
    CPackedProject packed;
    EExit result = EExit::Success;
    std::string listing;  // --explain's run tables
    const bool opened = OpenProject(engine, options, packed, listing);
    // A project that failed on LL(1) conflicts still shows its tables.
    if (options.explain) std::fwrite(listing.data(), 1, listing.size(), stdout);
    if (!opened) {
        result = EExit::ProjectFailed;
    } else if (options.check) {
        std::printf("%s: ok\n", options.project.c_str());
    } else if (options.explain) {
        // Shown above.
    } else {
        if (options.config) engine.setConfigParam(options.config->c_str());
        result = Transform(engine, options);
    }
    if (LeaveEngineAtExit(options))
        g_host.engineLeft = true;
    else
        engine.free();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a standard error the next file opened would take its number
    // and the host's lines would go into it (a run's output among them):
    // they go nowhere instead. A closed standard input or output is left
    // closed, for the run on it to say so.
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0) {
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink >= 0 && sink != STDERR_FILENO) {
            ::dup2(sink, STDERR_FILENO);
            ::close(sink);
        }
    }
    // Memory that runs out is a failed run with a reason, not an abort.
    EExit result = EExit::RunFailed;
    try {
        result = RunHost(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        Line("morvane: out of memory");
    }
    // Everything is cleaned up by now (the temporary file of a run, the
    // packed project's folder).
    if (g_host.endSignal != 0) EndBySignal(g_host.endSignal);
    if (g_stopSignal != 0 && result == EExit::Success)
        Line("morvane: " + SignalName(g_stopSignal) +
             " came after the output was written: the run succeeded");
    if (g_host.engineLeft) {
        // The engine's objects are still there: end without their teardown,
        // once what the standard streams hold is written.
        std::fflush(nullptr);
        std::_Exit(static_cast<int>(result));
    }
    return static_cast<int>(result);
}

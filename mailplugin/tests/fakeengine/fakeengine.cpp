// Test-only: the fake engine library. Every function does what the script in
// `CFakeEngineControl` says and records its arguments; texts may be null.
#include "mailplugin/tests/fakeengine/fakeengine.h"

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Default visibility keeps a function exported even when the library is built with hidden symbols.
#define FAKE_EXPORT __attribute__((visibility("default")))

namespace {

using ParserMessageCallback = void (*)(const char*, int, int, const char*, const char*, int, int);
using ExceptionCallback = void (*)(const char*);

// Reads "keyword=output;keyword=output".
std::vector<std::pair<std::string, std::string>> KeywordsFrom(std::string rest)
{
    std::vector<std::pair<std::string, std::string>> keywords;
    while (!rest.empty()) {
        // Without a further semicolon the entry runs to the end of the text. For "spam=1;ham=0"
        // the first end is 6, leaving "ham=0"; the next is 5, and erasing 6 characters is cut off
        // at the end, which empties the text and stops the loop.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string entry = rest.substr(0, end);
        rest.erase(0, end + 1);
        const std::size_t equals = entry.find('=');
        // The split is at the first equals sign, so "a=b=c" maps "a" to "b=c". Entries without one
        // are dropped, and nothing is trimmed: blanks and line breaks become part of keyword or
        // output.
        if (equals != std::string::npos)
            keywords.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return keywords;
}

CFakeEngineControl MakeControl()
{
    CFakeEngineControl control;
    // Read once, when g_control is initialised as the library loads, so the variable must be set
    // before that. Unset means no keywords.
    const char* script = std::getenv("KIV_FAKE_ENGINE_KEYWORDS");
    control.keywordOutputs = KeywordsFrom(script != nullptr ? script : "");
    return control;
}

CFakeEngineControl g_control = MakeControl();
ParserMessageCallback g_onParserMessage = nullptr;
ExceptionCallback g_onException = nullptr;
// Owns the text the last run returned; the caller's pointer holds only until a later run stores
// its output here.
std::string g_outputBuffer;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Only calls the callback; the calling function carries on and returns its scripted result. A load
// can thus report an exception and still answer true, a case the settings dialog handles
// separately.
void Report(const std::string& text)
{
    if (!text.empty() && g_onException != nullptr) g_onException(text.c_str());
}

}  // namespace

extern "C" {
FAKE_EXPORT CFakeEngineControl* FakeEngineControl() { return &g_control; }

// The asm labels set the symbol names under which a loader finds these functions. They stand on
// separate declarations because GCC does not accept them on a function definition.
FAKE_EXPORT void FakeInit() __asm__("_Init");
FAKE_EXPORT void FakeFree() __asm__("_Free");
FAKE_EXPORT int FakeVersionMajor() __asm__("_GetVersionMajor");
FAKE_EXPORT int FakeVersionMinor() __asm__("_GetVersionMinor");
FAKE_EXPORT int FakeVersionRelease() __asm__("_GetVersionRelease");
FAKE_EXPORT bool FakeLoadProject(const char* path) __asm__("_LoadProject");
FAKE_EXPORT bool FakeCompileProject() __asm__("_CompileProject");
FAKE_EXPORT void FakeSetSourceRoot(const char* root) __asm__("_SetSourceRoot");
FAKE_EXPORT void FakeSetConfigParam(const char* param) __asm__("_SetConfigParam");
FAKE_EXPORT const char* FakeTransformTextToText(const char* text, bool freshScope, bool lastInput,
                                                const char* extra) __asm__("_TransformTextToText");
FAKE_EXPORT void FakeSetOnParserMessage(ParserMessageCallback callback) __asm__(
    "_SetOnParserMessage");
FAKE_EXPORT void FakeSetOnException(ExceptionCallback callback) __asm__("_SetOnException");

void FakeInit() { ++g_control.initCalls; }

void FakeFree()
{
    ++g_control.freeCalls;
    // Later calls can no longer reach the host's callbacks. The control record, with its callback
    // flags, stays readable.
    g_onParserMessage = nullptr;
    g_onException = nullptr;
}

int FakeVersionMajor() { return g_control.versionMajor; }

int FakeVersionMinor() { return g_control.versionMinor; }

int FakeVersionRelease() { return g_control.versionRelease; }

bool FakeLoadProject(const char* path)
{
    g_control.loadedProjects.push_back(Text(path));
    // A project file that exists holds the keyword table of its runs.
    std::ifstream project(Text(path), std::ios::binary);
    // An existing file replaces the whole table, and an empty one clears it. A path that cannot be
    // opened keeps the earlier table and does not make the load fail; only loadResult decides
    // that.
    if (project) {
        std::ostringstream keywords;
        keywords << project.rdbuf();
        g_control.keywordOutputs = KeywordsFrom(keywords.str());
    }
    Report(g_control.loadException);
    return g_control.loadResult;
}

bool FakeCompileProject()
{
    Report(g_control.compileException);
    return g_control.compileResult;
}

void FakeSetSourceRoot(const char* root) { g_control.sourceRoot = Text(root); }

void FakeSetConfigParam(const char* param) { g_control.configParam = Text(param); }

const char* FakeTransformTextToText(const char* text, bool freshScope, bool lastInput,
                                    const char* extra)
{
    ++g_control.runs;
    const std::string input = Text(text);
    g_control.lastInputHead = input.substr(0, 16);
    g_control.lastInputLength = input.size();
    g_control.lastExtra = Text(extra);
    g_control.lastFreshScope = freshScope;
    g_control.lastLastInput = lastInput;
    // Local copies, so that a keyword match does not alter the script for later runs.
    bool parserMessage = g_control.parserMessage;
    std::string output = g_control.output;
    // Once there are keywords, the scripted output is ignored and "0" stands for no match. The
    // first matching entry in table order wins: with "spam=1;spa=-1", the input "spam" gives "1".
    if (!g_control.keywordOutputs.empty()) {
        output = "0";
        for (const auto& [keyword, answer] : g_control.keywordOutputs) {
            if (input.find(keyword) != std::string::npos) {
                output = answer;
                break;
            }
        }
        if (output == "parse error") parserMessage = true;
    }
    // The parser message comes before the exception, and both before the return, so the host's
    // callbacks have run by the time it sees the result, even a null one.
    if (parserMessage && g_onParserMessage != nullptr)
        g_onParserMessage("parse error", 0, 1, "Start", "word", 0, 1);
    Report(g_control.runException);
    if (g_control.outputNull) return nullptr;
    g_outputBuffer = output;
    return g_outputBuffer.c_str();
}

void FakeSetOnParserMessage(ParserMessageCallback callback)
{
    g_onParserMessage = callback;
    // Passing null removes the callback, and the flag then goes back to false.
    g_control.parserMessageCallbackSet = callback != nullptr;
}

void FakeSetOnException(ExceptionCallback callback)
{
    g_onException = callback;
    g_control.exceptionCallbackSet = callback != nullptr;
}
}

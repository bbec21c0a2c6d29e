/*
 * Runs the user's project over mail parts and turns its output into a verdict for the host.
 * PluginStart loads and binds the engine, checks its version, installs the callbacks, compiles the
 * project and reads the settings. NotifyNewMail then numbers a mail, and the part functions hand
 * its text to CheckMailPart. During a run the engine reports back through callbacks that set flags
 * in State(), which CheckMailPart reads once the run returns. While State().disabled is set,
 * notifications and checks return 0 at once. PluginFinish frees the engine, drops the function
 * pointers and unloads the library, in that order.
 */
#include "mailplugin/mailchecks.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "mailplugin/hostservices.h"
#include "mailplugin/platform.h"

namespace kivfilter {

namespace {

using ParserMessageCallback = void (*)(const char*, int, int, const char*, const char*, int, int);
using ExceptionCallback = void (*)(const char*);
using ContinueCallback = bool (*)();

// The engine library and the twelve functions the plug-in calls, bound by name,
// with the setter of the continue function when the engine has one.
struct CEngineBinding {
    std::unique_ptr<CLoadedLibrary> library;
    void (*free)() = nullptr;
    void (*init)() = nullptr;
    int (*versionMajor)() = nullptr;
    int (*versionMinor)() = nullptr;
    int (*versionRelease)() = nullptr;
    bool (*loadProject)(const char*) = nullptr;
    bool (*compileProject)() = nullptr;
    void (*setSourceRoot)(const char*) = nullptr;
    void (*setConfigParam)(const char*) = nullptr;
    const char* (*transformTextToText)(const char*, bool, bool, const char*) = nullptr;
    void (*setOnParserMessage)(ParserMessageCallback) = nullptr;
    void (*setOnException)(ExceptionCallback) = nullptr;
    // Optional: without it a check runs as long as it takes.
    ContinueCallback (*setContinueFn)(ContinueCallback) = nullptr;

    void ForgetFunctions()
    {
        // Taking the library out first keeps it loaded: assigning a fresh binding over it would
        // destroy the CLoadedLibrary and unload the engine.
        std::unique_ptr<CLoadedLibrary> kept = std::move(library);
        *this = CEngineBinding{};
        library = std::move(kept);
    }
};

CEngineBinding g_engine;

// The end of the running check's time; none outside a check.
std::optional<std::chrono::steady_clock::time_point> g_checkDeadline;

template <typename Function>
bool Bind(Function& function, const char* name)
{
    // Needs a non-null library, which BindEngine checks first. A missing symbol stores null, which
    // EngineBound tests for.
    function = reinterpret_cast<Function>(g_engine.library->Symbol(name));
    return function != nullptr;
}

// Appends `text` to the check log; the entry is dropped when the log cannot
// be opened.
void WriteLog(const std::string& text)
{
    std::ofstream log(State().logPath, std::ios::app);
    if (log) log << text;
}

std::string MakeStartStamp()
{
    const std::tm now = Platform().LocalTime();
    char stamp[32] = {};
    // Two digits for each field with hyphens between make 17 characters plus the terminator, so 32
    // is enough.
    std::strftime(stamp, sizeof stamp, "%y-%m-%d-%H-%M-%S", &now);
    return stamp;
}

// Whether `text` begins with `prefix`, compared without regard to case.
bool BeginsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text) {
        // A text shorter than the prefix ends the comparison at its terminator, so nothing behind
        // it is read. The casts matter because std::tolower is undefined for negative char values.
        if (*text == '\0' || std::tolower(static_cast<unsigned char>(*text)) !=
                                 std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

}  // namespace

std::string MailName()
{
    // The counter moves only in NotifyNewMail, so the parts of one mail share a name.
    return "Message_" + State().startStamp + "_" + std::to_string(State().mailCounter);
}

bool EngineBound()
{
    const CEngineBinding& e = g_engine;
    // A disabled plug-in counts as not bound even with every pointer set. The continue setter is
    // left out because it is optional.
    return !State().disabled && e.library && e.free && e.init && e.versionMajor && e.versionMinor &&
           e.versionRelease && e.loadProject && e.compileProject && e.setSourceRoot &&
           e.setConfigParam && e.transformTextToText && e.setOnParserMessage && e.setOnException;
}

bool BindEngine()
{
    if (!g_engine.library) return false;
    // Every name is looked up, so a missing one leaves the others bound.
    bool all = Bind(g_engine.free, "_Free");
    // Bind stands left of the &&, since `all && Bind(...)` would skip the lookups after the first
    // missing name.
    all = Bind(g_engine.init, "_Init") && all;
    all = Bind(g_engine.versionMajor, "_GetVersionMajor") && all;
    all = Bind(g_engine.versionMinor, "_GetVersionMinor") && all;
    all = Bind(g_engine.versionRelease, "_GetVersionRelease") && all;
    all = Bind(g_engine.loadProject, "_LoadProject") && all;
    all = Bind(g_engine.compileProject, "_CompileProject") && all;
    all = Bind(g_engine.setSourceRoot, "_SetSourceRoot") && all;
    all = Bind(g_engine.setConfigParam, "_SetConfigParam") && all;
    all = Bind(g_engine.transformTextToText, "_TransformTextToText") && all;
    all = Bind(g_engine.setOnParserMessage, "_SetOnParserMessage") && all;
    all = Bind(g_engine.setOnException, "_SetOnException") && all;
    Bind(g_engine.setContinueFn, "_SetContinueFn");
    return all;
}

bool LoadEngine()
{
    CPluginState& state = State();
    if (state.disabled) return false;
    // Returning here keeps init() from running again on an engine that is already bound.
    if (EngineBound()) return true;
    if (!g_engine.library) g_engine.library = Platform().LoadLibrary(kEngineFileName);
    if (BindEngine()) {
        g_engine.init();
        // Before any compilation: the engine hands it to the interpreter then.
        if (g_engine.setContinueFn != nullptr) g_engine.setContinueFn(&ContinueCheck);
        return true;
    }
    // Later calls now fail at the first test without another attempt to load.
    state.disabled = true;
    return false;
}

bool CheckEngineVersion()
{
    if (State().disabled) return false;
    // The version pointers are called unchecked, so LoadEngine must have succeeded before. All
    // three numbers must match: 1.7.5 passes, 1.7.6 does not.
    return g_engine.versionMajor() == kEngineVersionMajor &&
           g_engine.versionMinor() == kEngineVersionMinor &&
           g_engine.versionRelease() == kEngineVersionRelease;
}

bool LoadAndCompileProject(const std::string& path)
{
    CPluginState& state = State();
    if (path.empty() || !EngineBound()) return false;
    if (!g_engine.loadProject(path.c_str())) {
        // EngineBound above needs this flag clear, so finding it set means OnEngineException ran
        // during the load. The result is true so that PluginStart goes on reading its settings
        // while the plug-in stays disabled.
        if (state.disabled) {
            // The engine has shown why already.
            ShowPluginMessage("Please select an existing project by the settings dialog!", {},
                              false);
            state.projectPath = "none";
            return true;
        }
        ShowPluginMessage("could not load the project\n\"%s\"!", path);
        return false;
    }
    if (!g_engine.compileProject()) {
        // The exception callback has shown its message here too, but a failed compilation makes
        // the start fail.
        if (state.disabled) return false;
        ShowPluginMessage("could not compile the project\n\"%s\"!", path);
        return false;
    }
    state.disabled = false;
    SetLastError(kNoError);
    return true;
}

void ReadLoggingSettings()
{
    CPluginState& state = State();
    std::string logPath;
    std::string logValue;
    const bool hasPath = ReadSetting("LogPath", logPath);
    if (hasPath) state.logPath = logPath;
    const bool hasLog = ReadSetting("Log", logValue);
    if (hasLog) state.logValue = logValue;
    // Tests what was read just now, not the stored values, so a value kept from an earlier read
    // cannot switch logging on.
    state.logging = hasPath && hasLog && logValue == "1";
}

void ReadTimeLimitSetting()
{
    CPluginState& state = State();
    state.timeLimit = kDefaultTimeLimit;
    std::string value;
    if (!ReadSetting("TimeLimit", value)) return;
    int seconds = 0;
    for (const char c : value) {
        // The bound is tested before multiplying, so `seconds` stays at or below 100000 * 10 + 9 =
        // 1000009 and fits an int. "45" gives 4, then 45; "1000010" stands at 100001 after six
        // digits and is refused at the seventh; "4.5" and "-3" are refused at the sign that is no
        // digit.
        if (!std::isdigit(static_cast<unsigned char>(c)) || seconds > 100000) return;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > 0) state.timeLimit = seconds;
}

bool ContinueCheck()
{
    // Loading and compiling run without a deadline and are not cut short. The steady clock keeps a
    // change of the system time from shortening or stretching a check.
    if (!g_checkDeadline || std::chrono::steady_clock::now() < *g_checkDeadline) return true;
    State().checkStopped = true;
    return false;
}

void SetEngineConfigParam(const std::string& text)
{
    if (g_engine.library && g_engine.setConfigParam != nullptr)
        g_engine.setConfigParam(text.c_str());
}

void CopyDataFolder(const std::string& source)
{
    if (!Platform().CopyFolder(source, GetDataFolder()))
        ShowPluginMessage("Could not copy files from\n\"%s\"!", source);
}

int PluginStart()
{
    CPluginState& state = State();
    state.outsidePluginsFolder = false;
    state.logging = false;
    // Counting as checked lets the first NotifyNewMail raise the counter from 0 to 1.
    state.mailChecked = true;
    state.mailCounter = 0;
    state.startStamp = MakeStartStamp();
    SetLastError(kNoError);

    std::string pluginsFolder;
    if (!GetPluginsFolder(pluginsFolder)) return -1;
    const std::string libraryFolder = Platform().ModuleFolder();
    // The folders are compared as text, so two spellings of one folder count as different. The
    // flag must be set before GetDataFolder, whose result depends on it.
    if (libraryFolder != pluginsFolder) {
        state.outsidePluginsFolder = true;
        const std::string dataFolder = GetDataFolder();
        std::error_code error;
        // Copies only while the data folder is missing, so files already there survive later
        // starts. A failed copy is reported but does not stop the start.
        if (!dataFolder.empty() && !std::filesystem::exists(dataFolder, error))
            CopyDataFolder(libraryFolder + "/kivfilter");
    }

    // Read before LoadEngine can set the flag itself, so the message appears at the start that
    // fails and not at the ones after it.
    const bool disabledBefore = state.disabled;
    if (!LoadEngine()) {
        if (!disabledBefore) ShowPluginMessage("could not load the kiv_engine.dll!");
        return -1;
    }
    if (!CheckEngineVersion()) {
        ShowPluginMessage("wrong version of the kiv_engine.dll or the kivfilter,dll!");
        return -1;
    }
    // Installed before the project is loaded, because LoadAndCompileProject relies on the
    // exception callback having set the disabled flag.
    g_engine.setOnParserMessage(&OnParserMessageFlag);
    g_engine.setOnException(&OnEngineException);

    std::string projectPath;
    state.projectPath = ReadSetting("ProjectPath", projectPath) ? projectPath : std::string();
    // "none" is also what LoadAndCompileProject stores after an exception. The start still returns
    // 0, as it does with an empty path, and the checks then give no opinion.
    if (state.projectPath == "none") state.disabled = true;
    if (!state.projectPath.empty() && !state.disabled && !LoadAndCompileProject(state.projectPath))
        return -1;

    ReadLoggingSettings();
    state.checkMode = kCheckText;
    if (ReadSetting("Check", state.checkValue)) state.checkMode = CheckModeOf(state.checkValue);
    state.parseErrorResult = 0;
    if (ReadSetting("OnParseError", state.parseErrorValue))
        state.parseErrorResult = ParseErrorResultOf(state.parseErrorValue);
    ReadTimeLimitSetting();

    if (state.logging) {
        std::ofstream log(state.logPath, std::ios::app);
        if (log) {
            // The engine gets the log path only after the file could be opened for appending.
            g_engine.setConfigParam(state.logPath.c_str());
            log << "\nStarted at: " << state.startStamp << "\n\n";
        }
    }
    return 0;
}

void PluginFinish()
{
    if (!g_engine.library) return;
    // The engine keeps the function for the process; this library may go.
    if (g_engine.setContinueFn != nullptr) g_engine.setContinueFn(nullptr);
    // Has to run while the library is loaded. The pointers are cleared before the unloading, so
    // none is left pointing into code that is gone.
    if (g_engine.free != nullptr) g_engine.free();
    g_engine.ForgetFunctions();
    g_engine.library.reset();
}

int NotifyNewMail()
{
    CPluginState& state = State();
    if (state.disabled || state.projectPath.empty()) return 0;
    // Two notifications with no check between them share one number.
    if (state.mailChecked) {
        ++state.mailCounter;
        state.mailChecked = false;
    }
    if (state.logging) WriteLog(MailName() + "\n");
    return 0;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): text then part name, as the check reads
int CheckMailPart(const char* text, const char* partName)
{
    CPluginState& state = State();
    if (state.disabled || state.projectPath.empty() || !EngineBound()) return 0;
    if (text == nullptr) text = "";
    const std::size_t length = std::strlen(text);
    // The limit itself is allowed: 1000000 bytes are checked, 1000001 are not.
    if (length > kMaxCheckedLength) {
        if (state.logging)
            WriteLog(MailName() + " too big; size = " + std::to_string(length) + " bytes\n");
        return 0;
    }
    // A message left from compiling or from an earlier part would otherwise decide this one.
    state.parserMessageSeen = false;
    g_engine.setSourceRoot(partName);
    state.mailChecked = true;
    const std::string mailName = MailName();
    state.checkStopped = false;
    g_checkDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(state.timeLimit);
    const char* output = g_engine.transformTextToText(text, true, true, mailName.c_str());
    g_checkDeadline.reset();
    // A check stopped by its time limit has no opinion and is no fault.
    if (state.checkStopped) {
        state.checkStopped = false;
        if (state.logging) {
            WriteLog(std::string("  ") + partName + " result: stopped after " +
                     std::to_string(state.timeLimit) + " s\n\n");
        }
        return 0;
    }
    // Stands after the stop test, so a check ended by its time limit gives 0 even if the parser
    // reported something, and before the output tests, so output is ignored once a parser message
    // came.
    if (state.parserMessageSeen) return state.parseErrorResult;
    // No text means the run ended in an exception: no opinion.
    if (output == nullptr) return 0;
    // Only the beginning counts: "1", "10" and "1 ok" all mean no spam, while "0" or " 1" match
    // neither test and give 0.
    if (BeginsWith(output, "1")) {
        if (state.logging) WriteLog(std::string("  ") + partName + " result: no spam\n\n");
        return 1;
    }
    if (BeginsWith(output, "-1")) {
        if (state.logging) WriteLog(std::string("  ") + partName + " result: spam\n\n");
        return -1;
    }
    return 0;
}

int CheckTextPart(int, const char* text)
{
    // The three part functions test different modes, so at most one of them runs a check under a
    // given setting.
    return State().checkMode == kCheckText ? CheckMailPart(text, "Text") : 0;
}

int CheckHtmlPart(int, const char* text)
{
    return State().checkMode == kCheckHtml ? CheckMailPart(text, "HTML") : 0;
}

int CheckCompleteMail(int, const char* text)
{
    return State().checkMode == kCheckComplete ? CheckMailPart(text, "Complete") : 0;
}

extern "C" void OnParserMessageFlag(const char*, int, int, const char*, const char*, int, int)
{
    State().parserMessageSeen = true;
}

extern "C" void OnEngineException(const char* text)
{
    CPluginState& state = State();
    // The abort that ends a check stopped by its time limit.
    if (state.disabled || state.checkStopped) return;
    const std::string message = text != nullptr ? text : "";
    Platform().ShowMessage(message);
    SetLastError(message);
    // Set after the message is shown: the first exception reaches the user, and later ones return
    // at the test above.
    state.disabled = true;
}

}  // namespace kivfilter

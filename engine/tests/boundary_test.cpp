// The engine library as a host meets it: this program links none of the
// engine's objects, loads libkiv_engine.so with dlopen and binds all 32
// exports by name through the pointer types of the public C header.
//
// The library is loaded once and never unloaded (the interpreter plug-in it
// loads depends on it); every test starts from a fresh `_Init` and ends with
// `_Free`. Callbacks write one line each into a process-wide log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/api.h"
#include "engine/kiv_engine.h"
#include "tests/support/engine_exports.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/small_stack.h"
#include "tests/support/temp_folder.h"

namespace {

// The 32 exports, bound by name.
using SEngine = SEngineExports;

const SEngine& Engine() { return LoadedEngineExports(KIV_ENGINE_LIBRARY); }

// ---- the host's callbacks --------------------------------------------------

std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

std::string Joined()
{
    std::string text;
    for (const std::string& line : Log()) text += line + "\n";
    return text;
}

void OnBeginDocument(const char* name) { Log().push_back(std::string("begin ") + name); }
void OnEndDocument() { Log().push_back("end"); }
void OnEnterProduction(const char* name, int) { Log().push_back(std::string("enter ") + name); }
void OnExitProduction() { Log().push_back("exit"); }
void OnAcceptToken(const char* node, int, int scanStart, int start, int end, int skip)
{
    Log().push_back(std::string("token ") + node + " " + std::to_string(scanStart) + " " +
                    std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(skip));
}
void OnBeginBranch(const char* name, int kind)
{
    Log().push_back(std::string("branch ") + name + " " + std::to_string(kind));
}
void OnEndBranch() { Log().push_back("endbranch"); }
void OnParserMessage(const char* text, int, int, const char*, const char*, int kind, int)
{
    Log().push_back(std::string("message ") + text + " " + std::to_string(kind));
}
void OnException(const char* text) { Log().push_back(std::string("exception ") + text); }
void OnFileSuccess(const char* source, const char* target, const char* text)
{
    Log().push_back(std::string("filesuccess ") + source + " " + target + " " + text);
}
void OnFileError(const char* source, const char* target, const char* text)
{
    Log().push_back(std::string("fileerror ") + source + " " + target + " " + text);
}

void AttachAll(const SEngine& e)
{
    e.SetOnBeginDocument(&OnBeginDocument);
    e.SetOnEndDocument(&OnEndDocument);
    e.SetOnEnterProduction(&OnEnterProduction);
    e.SetOnExitProduction(&OnExitProduction);
    e.SetOnAcceptToken(&OnAcceptToken);
    e.SetOnBeginBranch(&OnBeginBranch);
    e.SetOnEndBranch(&OnEndBranch);
    e.SetOnParserMessage(&OnParserMessage);
    e.SetOnException(&OnException);
    e.SetOnFileSuccess(&OnFileSuccess);
    e.SetOnFileError(&OnFileError);
}

// Each token echoes itself in brackets; the configuration parameter comes first.
constexpr char kEcho[] = R"mvs([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
{{ out << "(" << xState.ConfigParam() << ")"; }}
( A {{ out << "<" << xState.str() << ">"; }} | B {{ out << "[" << xState.str() << "]"; }} )* EOF
)mvs";

class Boundary : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        E().SetContinueFn(nullptr);
        E().Init();
    }
    void TearDown() override
    {
        E().Free();
        E().SetContinueFn(nullptr);
    }

    static const SEngine& E() { return Engine(); }
    // Only messages and exceptions reach the log: a long run's events would
    // fill it.
    static void DetachRunEvents()
    {
        E().SetOnEnterProduction(nullptr);
        E().SetOnExitProduction(nullptr);
        E().SetOnAcceptToken(nullptr);
        E().SetOnBeginBranch(nullptr);
        E().SetOnEndBranch(nullptr);
        E().SetOnBeginDocument(nullptr);
        E().SetOnEndDocument(nullptr);
    }
    // The interface object, used through its virtual operations only: this
    // program has none of the library's type information.
    static CMV_ApiAbs* Api() { return E().GetApi(); }

    // The project file of `source` as `name` in `folder`; answers its path.
    static std::string Write(const std::string& folder, const std::string& name,
                             std::string_view source)
    {
        const SProjectSource read = ReadProjectSource(source, "Project");
        EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors.front().text);
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << CMvpWriter().ProjectFile(read.file).Bytes();
        return path;
    }

    // Writes, loads and compiles `source` as "p.mvp"; the log is emptied after.
    void Compile(std::string_view source)
    {
        ASSERT_TRUE(E().LoadProject(Write(m_folder.Path(), "p.mvp", source).c_str())) << Joined();
        E().SetOnException(&OnException);
        ASSERT_TRUE(E().CompileProject()) << Joined();
        E().SetOnException(nullptr);
        Log().clear();
    }

    CTempFolder m_folder;
};

// Restores the current folder when it goes.
class CCurrentFolder {
public:
    explicit CCurrentFolder(const std::string& folder) : m_old(boost::filesystem::current_path())
    {
        boost::filesystem::current_path(folder);
    }
    ~CCurrentFolder() { boost::filesystem::current_path(m_old); }
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    boost::filesystem::path m_old;
};

TEST_F(Boundary, InitTwiceKeepsTheObjectsAndFreeTwiceIsHarmless)
{
    void* api = E().GetApi();
    ASSERT_NE(api, nullptr);
    E().SetIsCommandlineProgram(false);
    E().Init();
    EXPECT_EQ(E().GetApi(), api);
    EXPECT_FALSE(E().IsCommandlineProgram());
    E().Free();
    E().Free();
    EXPECT_EQ(E().GetApi(), nullptr);
}

TEST_F(Boundary, InitAfterFreeStartsAfreshWithoutTheOldCallbacks)
{
    AttachAll(E());
    E().SetIsCommandlineProgram(false);
    E().SetConfigParam("old");
    E().Free();
    E().Init();
    ASSERT_NE(E().GetApi(), nullptr);
    EXPECT_TRUE(E().IsCommandlineProgram());
    EXPECT_STREQ(Api()->GetConfigParam(), "");
    // Neither the compilation's failure nor the run reaches the old callbacks.
    EXPECT_TRUE(E().LoadProject(Write(m_folder.Path(), "p.mvp", kEcho).c_str()));
    EXPECT_TRUE(E().CompileProject());
    EXPECT_STREQ(E().TransformTextToText("a", true, true, nullptr), "()<a>");
    EXPECT_FALSE(E().LoadProject(m_folder.File("missing.mvp").c_str()));
    EXPECT_EQ(Joined(), "");
}

TEST_F(Boundary, TheVersionIs175WithAndWithoutTheObjects)
{
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(E().GetVersionMajor(), 1);
        EXPECT_EQ(E().GetVersionMinor(), 7);
        EXPECT_EQ(E().GetVersionRelease(), 5);
        E().Free();
    }
}

TEST_F(Boundary, TheCommandLineFlagIsTrueUntilTheHostClearsItAndSurvivesAnotherProject)
{
    EXPECT_TRUE(E().IsCommandlineProgram());
    E().SetIsCommandlineProgram(false);
    EXPECT_FALSE(E().IsCommandlineProgram());
    Compile(kEcho);
    EXPECT_TRUE(E().LoadProject(Write(m_folder.Path(), "q.mvp", kEcho).c_str()));
    EXPECT_FALSE(E().IsCommandlineProgram());
}

// The interface object's operations are called through its virtual table,
// in the order the library's binary interface fixes.
TEST_F(Boundary, TheInterfaceObjectAnswersThroughItsVirtualOperations)
{
    CMV_ApiAbs* api = Api();
    EXPECT_EQ(api->GetProductVersionMajor(), 1);
    EXPECT_EQ(api->GetProductVersionMinor(), 7);
    EXPECT_EQ(api->GetProductVersionRelease(), 5);
    api->SetIsCommandlineProgram(false);
    EXPECT_FALSE(api->IsCommandlineProgram());
    EXPECT_FALSE(E().IsCommandlineProgram());
    const std::string path = Write(m_folder.Path(), "p.mvp", kEcho);
    EXPECT_TRUE(api->LoadProject(path.c_str()));
    EXPECT_EQ(api->GetProjectPath(), m_folder.Path());
    EXPECT_TRUE(api->CompileProject());
    api->SetTargetRoot("t");
    EXPECT_STREQ(api->GetTargetRoot(), "t");
    api->SetConfigParam("c");
    EXPECT_STREQ(api->GetConfigParam(), "c");
    api->SetOnBeginDocument(&OnBeginDocument);
    api->SetOnEndDocument(&OnEndDocument);
    EXPECT_STREQ(api->TransformTextToText("b", true, true, ""), "(c)[b]");
    EXPECT_TRUE(api->TransformTextToTree("a", true, true, ""));
    EXPECT_EQ(Joined(), "begin \nend\nbegin \nend\n");
}

TEST_F(Boundary, NullTextsCountAsEmpty)
{
    Compile(kEcho);
    E().SetConfigParam("x");
    E().SetConfigParam(nullptr);
    E().SetSourceRoot(nullptr);
    E().SetTargetRoot(nullptr);
    EXPECT_STREQ(Api()->GetTargetRoot(), "");
    EXPECT_STREQ(E().TransformTextToText(nullptr, true, true, nullptr), "()");
    EXPECT_TRUE(E().TransformTextToTree(nullptr, true, true, nullptr));
}

TEST_F(Boundary, AMissingProjectWithoutCallbacksIsFalseAndSilent)
{
    EXPECT_FALSE(E().LoadProject(m_folder.File("missing.mvp").c_str()));
    EXPECT_FALSE(E().CompileProject());
}

TEST_F(Boundary, ADamagedProjectWithoutOnExceptionIsFalseWithoutAnException)
{
    const std::string path = m_folder.Write("p.mvp", "not a project file");
    EXPECT_FALSE(E().LoadProject(path.c_str()));
    // The interface object itself lets the read error pass.
    CMV_ApiAbs* api = Api();
    EXPECT_THROW(api->LoadProject(path.c_str()), std::runtime_error);
    // With the callback the export reports it.
    E().SetOnException(&OnException);
    EXPECT_FALSE(E().LoadProject(path.c_str()));
    EXPECT_EQ(Log().size(), 1u) << Joined();
}

TEST_F(Boundary, ARelativeProjectNameIsTakenAgainstTheProgramsFolder)
{
    const boost::filesystem::path program = boost::filesystem::read_symlink("/proc/self/exe");
    const std::string sub = boost::filesystem::unique_path("kiv-boundary-%%%%-%%%%").string();
    const std::string programSub = (program.parent_path() / sub).string();
    boost::filesystem::create_directory(programSub);
    const std::string path = Write(programSub, "p.mvp", kEcho);
    // The current folder holds a damaged file under the same relative name.
    boost::filesystem::create_directory(m_folder.File(sub));
    m_folder.Write(sub + "/p.mvp", "not a project file");
    bool loaded = false;
    {
        CCurrentFolder current(m_folder.Path());
        loaded = E().LoadProject((sub + "/p.mvp").c_str());
    }
    const bool compiled = loaded && E().CompileProject();
    boost::filesystem::remove_all(programSub);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Api()->GetProjectPath(), programSub);
    EXPECT_TRUE(compiled);
}

TEST_F(Boundary, ACompilationWithoutStartRuleIsReportedAndClearsTheProject)
{
    E().SetOnException(&OnException);
    const std::string path = Write(m_folder.Path(), "p.mvp", "[token A]\na\n[production q]\nA\n");
    ASSERT_TRUE(E().LoadProject(path.c_str()));
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(), "exception No start rule set in project: p\n");
    // The project is gone; only its name stays for the report.
    Log().clear();
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(), "exception No start rule set in project: p\n");
}

// A compilation that fails on the tokens' definitions makes no engine; the
// host learns every reason all the same, once each, and the project is gone.
TEST_F(Boundary, EveryTokenDefinitionFailureOfAFirstCompilationIsReported)
{
    // Each token uses the next one, one more than the nesting allows.
    std::string chain;
    char name[16];
    for (int i = 0; i <= 1001; ++i) {
        std::snprintf(name, sizeof name, "T%04d", i);
        chain += std::string("[token ") + name + "]\n";
        if (i < 1001) {
            std::snprintf(name, sizeof name, "T%04d", i + 1);
            chain += std::string("{") + name + "}\n";
        } else {
            chain += "t\n";
        }
    }
    struct SCase {
        const char* what;
        std::string tokens;
        std::string reported;
    };
    const SCase cases[] = {
        {"undefined macro", "[token N]\n{digit}+\n",
         "exception Macro \"digit\" is not defined\n"
         "exception regex definition failure: N\n"},
        {"circular macro", "[token C]\n{C}\n",
         "exception Circular regex definition: C\n"
         "exception regex definition failure: C\n"},
        {"dynamic with more", "[token D]\n{DYNAMIC}x\n",
         "exception An unexpected symbol is following\n"},
        {"continuation without conjunction", "[token L]\na\nb\n", "exception Incomplete parse\n"},
        {"macro chain over the limit", chain,
         "exception regex definition failure: T0000: macros nested too deeply (limit is 1000)\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        E().Free();
        E().Init();
        E().SetOnException(&OnException);
        const std::string project = "[token A]\na\n" + c.tokens + "[production p]\nA\n";
        ASSERT_TRUE(E().LoadProject(Write(m_folder.Path(), "p.mvp", project).c_str())) << Joined();
        Log().clear();
        EXPECT_FALSE(E().CompileProject());
        EXPECT_EQ(Joined(), c.reported);
    }
}

// Each compilation reports what it found itself: a failed compilation
// clears the project, so compiling again finds no start rule and says only
// that, and another project's failure brings none of the first one's.
TEST_F(Boundary, ACompilationReportsOnlyWhatItFoundItself)
{
    E().SetOnException(&OnException);
    const std::string conflict = Write(m_folder.Path(), "c.mvp",
                                       "[options]\nStartrule = p\n[token A]\na\n[token B]\nb\n"
                                       "[production p]\nA B\n| A\n");
    ASSERT_TRUE(E().LoadProject(conflict.c_str()));
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(),
              "exception LL(1) Error: A is the start of several alternatives\n"
              "exception LL(1) Error: A is the start of several alternatives\n");

    Log().clear();
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(), "exception No start rule set in project: c\n");
    EXPECT_TRUE(Api()->GetDiagnostics().entries.empty());

    const std::string macro =
        Write(m_folder.Path(), "m.mvp", "[token N]\n{digit}+\n[production m]\nN\n");
    Log().clear();
    ASSERT_TRUE(E().LoadProject(macro.c_str()));
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(),
              "exception Macro \"digit\" is not defined\n"
              "exception regex definition failure: N\n");
    Log().clear();
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(), "exception No start rule set in project: m\n");
}

// A preprocessor project that cannot be loaded is compiled all the same: the
// host hears the load's failure and the compilation's (the empty project has
// no start rule), the diagnostics hold both, and the run stops.
TEST_F(Boundary, APreprocessorThatCannotBeLoadedIsCompiledAllTheSame)
{
    const std::string path =
        Write(m_folder.Path(), "p.mvp",
              "[options]\nPreprocessor = pre.mvp\n[token A]\na\n[production p]\nA* EOF\n");
    const std::string pre = m_folder.File("pre.mvp");
    ASSERT_TRUE(E().LoadProject(path.c_str()));
    E().SetOnException(&OnException);
    E().SetOnParserMessage(&OnParserMessage);
    ASSERT_TRUE(E().CompileProject()) << Joined();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Log().clear();
        EXPECT_STREQ(E().TransformTextToText("a", true, true, nullptr), "");
        EXPECT_EQ(Joined(), "exception Unable to open file \"" + pre +
                                "\": No such file or directory\n"
                                "exception No start rule set in project: \n"
                                "message Error on preprocessing with: pre 4\n");
        std::vector<std::string> texts;
        for (const SMV_Diagnostic& d : Api()->GetDiagnostics().entries)
            texts.push_back(std::to_string(d.level) + " " + d.production + " " + d.text);
        // The line of a failed preprocessor step, naming the project twice.
        const auto failed = [&pre](const char* step) {
            std::string line = "1 ";
            line += pre;
            line += " Unable to ";
            line += step;
            line += " preprocessor project: \"";
            line += pre;
            line += '"';
            return line;
        };
        EXPECT_EQ(texts, (std::vector<std::string>{failed("load"), failed("compile"),
                                                   "1 pre Error on preprocessing with: "}));
    }
}

// The addition after the 31 operations hands out the diagnostic list: the
// errors of a failed compilation (kept after the project is cleared) with
// their production, text, page and position in the rule text, the warnings
// of a good one, and whether file runs count characters.
TEST_F(Boundary, TheInterfaceObjectHandsOutTheDiagnosticsOfTheCompilation)
{
    CMV_ApiAbs* api = Api();
    const std::string conflict = Write(m_folder.Path(), "c.mvp",
                                       "[options]\nStartrule = p\n[token A]\na\n[token B]\nb\n"
                                       "[production p]\nA B\n| A\n");
    ASSERT_TRUE(api->LoadProject(conflict.c_str()));
    EXPECT_FALSE(api->CompileProject());
    SMV_Diagnostics diagnostics = api->GetDiagnostics();
    std::vector<std::string> seen;
    for (const SMV_Diagnostic& d : diagnostics.entries) {
        seen.push_back(std::to_string(d.level) + " " + d.production + " " + std::to_string(d.page) +
                       " " + std::to_string(d.startPos) + " " + d.text);
    }
    // Positions count the rule text as the engine holds it, with CR LF.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "1 p 5 0 LL(1) Error: A is the start of several alternatives",
                        "1 p 5 7 LL(1) Error: A is the start of several alternatives"}));
    EXPECT_FALSE(diagnostics.fileRunCountsCharacters);

    const std::string nullable = Write(m_folder.Path(), "n.mvp",
                                       "[options]\nStartrule = p\nSourceEncoding = 1\n"
                                       "[token A]\na\n[production p]\nq EOF\n[production q]\nA*\n");
    ASSERT_TRUE(api->LoadProject(nullable.c_str()));
    ASSERT_TRUE(api->CompileProject());
    diagnostics = api->GetDiagnostics();
    ASSERT_EQ(diagnostics.entries.size(), 1u);
    EXPECT_EQ(diagnostics.entries[0].level, 0);
    EXPECT_EQ(diagnostics.entries[0].production, "q");
    EXPECT_EQ(diagnostics.entries[0].text, "LL(1) Warning : q is nullable");
    EXPECT_TRUE(diagnostics.fileRunCountsCharacters);
}

// A script error out of a production's action (not out of a function) is
// entered with the production, page 5 and its place in the rule text, after
// the entries of the compilation; the host is told the same text as before.
TEST_F(Boundary, AnActionsScriptErrorIsPlacedInItsRuleText)
{
    E().SetOnException(&OnException);
    CMV_ApiAbs* api = Api();
    const std::string path = Write(m_folder.Path(), "d.mvp",
                                   "[options]\nStartrule = p\n[token A]\na\n"
                                   "[production p]\nA {= out << 1/0; =} EOF\n");
    ASSERT_TRUE(api->LoadProject(path.c_str()));
    ASSERT_TRUE(api->CompileProject()) << Joined();
    const std::size_t compiled = api->GetDiagnostics().entries.size();
    EXPECT_STREQ(api->TransformTextToText("a", true, true, ""), "");
    EXPECT_EQ(Joined(), "exception Division by zero\n");
    const SMV_Diagnostics diagnostics = api->GetDiagnostics();
    ASSERT_EQ(diagnostics.entries.size(), compiled + 1);
    const SMV_Diagnostic& d = diagnostics.entries.back();
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.production, "p");
    EXPECT_EQ(d.page, 5);
    EXPECT_EQ(d.text, "Division by zero");
    // "1/0" begins at offset 12 of "A {= out << 1/0; =} EOF".
    EXPECT_EQ(d.startPos, 12);
}

// A script element that does not compile is reported once, by the start
// scope that fails on it, not again by the compilation.
TEST_F(Boundary, AScriptElementErrorIsReportedOnce)
{
    E().SetOnException(&OnException);
    const std::string path = Write(m_folder.Path(), "p.mvp",
                                   "[token A]\na\n[production p]\nA\n"
                                   "[function f returns=\"int\"]\n{= {- return 5; -} =}\n");
    ASSERT_TRUE(E().LoadProject(path.c_str())) << Joined();
    EXPECT_FALSE(E().CompileProject());
    EXPECT_EQ(Joined(), "exception Continuation with c++ code expected\n");
}

// Without a compiled project no run can start, and every kind of run says
// why: the text run answers null, the tree and the file run false.
// The note that a text result is written as UTF-8 reaches OnException once
// per compiled project, not at every text run: an embedder that counts
// exceptions as failures, or logs them, sees it once.
TEST_F(Boundary, TheUtf8ResultNoteComesOncePerCompiledProject)
{
    std::string source = kEcho;
    source.replace(0, std::string("[options]\n").size(), "[options]\nTargetEncoding = 1\n");
    const std::string note = std::string("exception ") + KIV_UTF8_TEXT_RESULT_NOTE;
    for (int compilation = 0; compilation < 2; ++compilation) {
        SCOPED_TRACE(compilation);
        Compile(source);
        E().SetOnException(&OnException);
        for (int run = 0; run < 3; ++run)
            EXPECT_STREQ(E().TransformTextToText("a b", true, true, nullptr), "()<a>[b]");
        EXPECT_EQ(std::count(Log().begin(), Log().end(), note), 1) << Joined();
    }
}

TEST_F(Boundary, WithoutACompiledProjectEveryRunReportsTheMissingEngine)
{
    const std::string source = m_folder.Write("in.txt", "a");
    const std::string target = m_folder.File("out.txt");
    const auto load = [&](const std::string& name, std::string_view project) {
        ASSERT_TRUE(E().LoadProject(Write(m_folder.Path(), name, project).c_str())) << Joined();
    };
    struct SCase {
        const char* what;
        std::function<void()> arrange;
    };
    const SCase cases[] = {
        {"before any compilation", [&] { load("p.mvp", kEcho); }},
        {"after a failed compilation",
         [&] {
             load("p.mvp", "[token A]\na\n[production p]\nA Missing\n");
             EXPECT_FALSE(E().CompileProject());
         }},
        {"after loading a second project",
         [&] {
             Compile(kEcho);
             load("q.mvp", kEcho);
         }},
        {"after _Free and _Init",
         [&] {
             Compile(kEcho);
             E().Free();
             E().Init();
         }},
    };
    const std::string missing = "exception Internal error : engine == NULL\n";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        E().Free();
        E().Init();
        c.arrange();
        E().SetOnException(&OnException);
        E().SetOnFileError(&OnFileError);
        Log().clear();
        EXPECT_EQ(E().TransformTextToText("a", true, true, ""), nullptr);
        EXPECT_FALSE(E().TransformTextToTree("a", true, true, ""));
        EXPECT_FALSE(E().TransformFile(source.c_str(), target.c_str(), true, true, false, ""));
        // A test's expected text; speed does not matter.
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
        EXPECT_EQ(Joined(), missing + missing + missing);
        EXPECT_FALSE(boost::filesystem::exists(target));
    }
}

// The run gets the source as the host named it; the roots are the folders
// of both paths taken against the current folder.
TEST_F(Boundary, AFileRunWithABareSourceNameHasTheCurrentFolderAsSourceRoot)
{
    Compile(R"mvs([token A]
a
[production p]
A {{ out << xState.SourceRoot() << "|" << xState.SourceName() << "|" << xState.TargetRoot(); }} EOF
)mvs");
    m_folder.Write("in.txt", "a");
    boost::filesystem::create_directory(m_folder.File("out"));
    E().SetOnException(&OnException);
    E().SetOnFileError(&OnFileError);
    std::string current;
    bool done = false;
    {
        CCurrentFolder inFolder(m_folder.Path());
        current = boost::filesystem::current_path().string();
        done = E().TransformFile("in.txt", "out/x.txt", true, true, false, nullptr);
    }
    EXPECT_TRUE(done) << Joined();
    EXPECT_EQ(CTempFolder::Read(m_folder.File("out/x.txt")),
              current + "|in.txt|" + current + "/out");
}

// A script loop asks the continue function; one that throws something the
// engine does not know ends the run as an unknown error.
bool ThrowingContinue() { throw 42; }

TEST_F(Boundary, AForeignExceptionInARunIsAnUnknownErrorAndANullText)
{
    EXPECT_EQ(E().SetContinueFn(&ThrowingContinue), &ThrowingContinue);
    // The continue function belongs to the process: it outlives the objects.
    E().Free();
    E().Init();
    Compile(R"mvs([token A]
a
[production p]
A {{ int n = 0; while (n < 1000) { n += 1; } out << n; }} EOF
)mvs");
    E().SetOnException(&OnException);
    EXPECT_EQ(E().TransformTextToText("a", true, true, ""), nullptr);
    EXPECT_EQ(Joined(), "exception unknown error\n");
}

TEST_F(Boundary, EveryExportAfterFreeAnswersFalseZeroOrNull)
{
    AttachAll(E());
    E().Free();
    EXPECT_EQ(E().GetApi(), nullptr);
    EXPECT_FALSE(E().IsCommandlineProgram());
    E().SetIsCommandlineProgram(true);
    AttachAll(E());
    E().SetSourceRoot("s");
    E().SetTargetRoot("t");
    E().SetConfigParam("c");
    E().EnableActions(false);
    const std::string path = Write(m_folder.Path(), "p.mvp", kEcho);
    EXPECT_FALSE(E().LoadProject(path.c_str()));
    EXPECT_FALSE(E().CompileProject());
    const std::string source = m_folder.Write("in.txt", "a");
    const std::string target = m_folder.File("out.txt");
    EXPECT_FALSE(E().TransformToFileN2One(source.c_str(), target.c_str(), true, true, ""));
    EXPECT_FALSE(E().TransformToFileOne2One(source.c_str(), target.c_str(), ""));
    EXPECT_FALSE(
        E().BackupTransform(source.c_str(), m_folder.File("b.txt").c_str(), target.c_str(), ""));
    EXPECT_FALSE(E().TransformFile(source.c_str(), target.c_str(), true, true, false, ""));
    EXPECT_EQ(E().TransformTextToText("a", true, true, ""), nullptr);
    EXPECT_FALSE(E().TransformTextToTree("a", true, true, ""));
    EXPECT_EQ(Joined(), "");
    EXPECT_FALSE(boost::filesystem::exists(target));
}

// One run with every event: the start production, a call, an option and a
// token of each kind.
TEST_F(Boundary, TheCallbacksArriveInTheOrderOfTheRun)
{
    Compile(R"mvs([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
A ( B )? q EOF
[production q]
A
)mvs");
    AttachAll(E());
    E().SetOnException(&OnException);
    EXPECT_STREQ(E().TransformTextToText("a b a", true, true, ""), "");
    // Token lines: node, start of the skipped text, token start and end, skip flag.
    EXPECT_EQ(Joined(),
              "begin \n"
              "enter p\n"
              "token A 0 0 1 0\n"
              "branch Opt0_of_p 3\n"
              "token B 1 2 3 0\n"
              "endbranch\n"
              "enter q\n"
              "token A 3 4 5 0\n"
              "exit\n"
              "token EOF 5 5 5 0\n"
              "exit\n"
              "end\n");
}

// A production that script code calls parses on a state of its own: the
// host hears of the run's productions, branches and tokens around the call,
// none of the called production's.
TEST_F(Boundary, AProductionCalledFromScriptCodeRaisesNoEventsOfItsOwn)
{
    Compile(R"mvs([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
A {{ out << q("a b"); }} ( B )? EOF
[production q returns="int"]
A ( B )? r {{ return 1; }}
[production r]
( A )?
)mvs");
    AttachAll(E());
    EXPECT_STREQ(E().TransformTextToText("a b", true, true, ""), "1");
    EXPECT_EQ(Joined(),
              "begin \n"
              "enter p\n"
              "token A 0 0 1 0\n"
              "branch Opt0_of_p 3\n"
              "token B 1 2 3 0\n"
              "endbranch\n"
              "token EOF 3 3 3 0\n"
              "exit\n"
              "end\n");
}

// ---- hostile grammar shapes --------------------------------------------------

// A project source whose start production S has `body`, with the tokens A
// ("a") and B ("b") and the productions `more` after it.
std::string HostileSource(const std::string& body, const std::string& more = "")
{
    return "[options]\nStartrule = S\nIgnoreChars = \" \"\n[token A]\na\n[token B]\nb\n"
           "[production S]\n" +
           body + "\n" + more;
}

// `item` `count` times, separated by blanks.
std::string Repeated(const std::string& item, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + item;
    return text;
}

// S ::= <lead>P1, P1 ::= <lead>P2, ..., P<count> ::= <last>.
std::string CallChain(int count, const std::string& lead, const std::string& last)
{
    std::string more;
    for (int i = 1; i < count; ++i)
        more +=
            "[production P" + std::to_string(i) + "]\n" + lead + "P" + std::to_string(i + 1) + "\n";
    more += "[production P" + std::to_string(count) + "]\n" + last + "\n";
    return HostileSource(lead + "P1", more);
}

// S ::= P1 <trail>, P1 ::= P2 <trail>, ..., P<count> ::= <last>: every rule
// calls the next one first and reads a token after it.
std::string TrailingCallChain(int count, const std::string& trail, const std::string& last)
{
    std::string more;
    for (int i = 1; i < count; ++i)
        more += "[production P" + std::to_string(i) + "]\nP" + std::to_string(i + 1) + " " + trail +
                "\n";
    more += "[production P" + std::to_string(count) + "]\n" + last + "\n";
    return HostileSource("P1 " + trail + " EOF", more);
}

// S ::= P0 EOF and `count` productions Pi ::= A P(2i+1)? B P(2i+2)?, the
// calls past the last one left out: a tree of productions, each calling two
// others, two tokens in all.
std::string ProductionTree(int count)
{
    std::string more;
    const auto call = [count](int i) {
        return i < count ? " P" + std::to_string(i) + "?" : std::string();
    };
    for (int i = 0; i < count; ++i)
        more += "[production P" + std::to_string(i) + "]\nA" + call(2 * i + 1) + " B" +
                call(2 * i + 2) + "\n";
    return HostileSource("P0 EOF", more);
}

// S ::= R0 EOF and `count` productions Ri ::= "ki" A ( "{" Rc* "}" | R(i+1) | B ),
// with c = (7 i + 3) mod count, the last Ri ::= "ki" A B: each production
// calls the next (a chain `count` deep) and, in a repetition, one before or
// after it, so the calls are mutually recursive, as in a large hand-written
// grammar. `start` is the body of S.
std::string CallingChain(int count, const std::string& start = "R0 EOF")
{
    std::string more;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        std::string tail = "B";
        if (i + 1 < count)
            tail = "( \"{\" R" + std::to_string((7 * i + 3) % count) + "* \"}\" | R" +
                   std::to_string(i + 1) + " | B )";
        for (const std::string& part : {std::string("[production R"), name, std::string("]\n\"k"),
                                        name, std::string("\" A "), tail, std::string("\n")})
            more += part;
    }
    return HostileSource(start, more);
}

// Long chains are no nesting: each compiles on a host thread with a small
// stack, with no message. Long call chains are no graph nesting either: they
// compile with no message, the longer ones on a small stack too (the walks
// that follow calls go on on stack segments of their own where the thread's
// stack runs low, so the depth of the calls costs heap), and the
// leftmost ones read a text. A chain of rules that each begin with a call of
// the next has no length limit: what is asked along it is answered once per
// rule. Nor has the number of productions.
TEST_F(Boundary, FlatGrammarsAndLongCallChainsCompileWithoutMessages)
{
    constexpr int kLong = 20000;
    const std::string trailingText = "a " + Repeated("b", 1000);
    const struct {
        const char* shape;
        std::string source;
        bool smallStack;
        const char* text;  // a text the grammar reads
    } kCases[] = {
        {"a rule of 20 000 token names", HostileSource(Repeated("A", kLong)), true, nullptr},
        {"20 000 calls of one production",
         HostileSource(Repeated("P", kLong), "[production P]\nA\n"), true, nullptr},
        {"20 000 options in a row", HostileSource(Repeated("A?", kLong)), true, nullptr},
        {"10 000 groups in a row", HostileSource(Repeated("(A|\"b\")", kLong / 2)), true, nullptr},
        {"a right-recursive call chain of 2 000 productions", CallChain(2000, "A ", "B EOF"), true,
         nullptr},
        {"a leftmost call chain of 400 productions", CallChain(400, "", "A EOF"), false, "a"},
        {"a leftmost call chain of 1 000 productions", CallChain(1000, "", "A EOF"), true, "a"},
        {"1 000 productions that each call the next first, then read a token",
         TrailingCallChain(1000, "B", "A"), true, trailingText.c_str()},
        {"20 000 productions that each call the next first, then read a token",
         TrailingCallChain(kLong, "B", "A"), true, nullptr},
        {"10 000 productions, each calling two others", ProductionTree(kLong / 2), true,
         "a a b b a b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shape);
        Log().clear();
        ASSERT_TRUE(E().LoadProject(Write(m_folder.Path(), "p.mvp", c.source).c_str()));
        AttachAll(E());
        bool compiled = false;
        if (c.smallStack)
            test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                               [&] { compiled = E().CompileProject(); });
        else
            compiled = E().CompileProject();
        EXPECT_TRUE(compiled);
        EXPECT_EQ(Joined(), "");
        if (c.text == nullptr || !compiled) continue;
        Log().clear();
        DetachRunEvents();
        EXPECT_STREQ(E().TransformTextToText(c.text, true, true, ""), "");
        EXPECT_EQ(Joined(), "");
    }
}

// The calls of a grammar cost no stack of the host's thread: 20 000
// productions, each calling the next and, in a loop, another, compile on a
// thread with a small stack with no message and read a text. Under
// AddressSanitizer the compile of 20 000 takes minutes, so the sanitized
// tree compiles 3 000 (six times deeper than the small stack held before);
// the optimised tree of the test command compiles the whole chain.
TEST_F(Boundary, TwentyThousandProductionsCallingEachOtherCompileOnASmallStack)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kProductions = 3000;
#else
    constexpr int kProductions = 20000;
#endif
    ASSERT_TRUE(
        E().LoadProject(Write(m_folder.Path(), "p.mvp", CallingChain(kProductions)).c_str()));
    AttachAll(E());
    bool compiled = false;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                       [&] { compiled = E().CompileProject(); });
    EXPECT_TRUE(compiled);
    EXPECT_EQ(Joined(), "");
    if (!compiled) return;
    Log().clear();
    DetachRunEvents();
    EXPECT_STREQ(E().TransformTextToText("k0 a { k3 a b k3 a k4 a b }", true, true, ""), "");
    EXPECT_EQ(Joined(), "");
}

// The nesting of a rule text costs no stack of the host's thread: brackets
// of each kind nested as deep as a rule text may nest are read, analysed and
// compiled on a thread with a small stack, in every build, and read a text
// there; the reader never refuses them for the stack, and one level more
// fails with the nesting limit's own message.
TEST_F(Boundary, BracketsNestedToTheLimitAreReadOnASmallStack)
{
    constexpr int kLimit = 500;  // the nesting limit of a rule text
    // S ::= ( A ( A ... B <close> ... B <close> EOF: after each A the next
    // level begins with A, and B closes the level, so the grammar is LL(1).
    // The alternatives' second branch is a B alone. A text enters every
    // level, or two where the third can be left out.
    const struct {
        const char* shape;
        const char* close;  // what closes a level
        int shortExtraB;    // the B's a text of two levels adds; -1: no such text
    } kShapes[] = {
        {"options", "B )? ", 0},
        {"alternatives", "B | B ) ", 1},
        {"repetitions", "B )+ ", -1},
        {"optional repetitions", "B )* ", 0},
    };
    const auto nested = [](const char* close, int levels) {
        std::string body;
        for (int i = 0; i < levels; ++i) body += "( A ";
        for (int i = 0; i < levels; ++i) body += close;
        return HostileSource(body + "EOF");
    };
    const auto text = [](int levels, int extraB) {
        return Repeated("a", levels) + " " + Repeated("b", levels + extraB);
    };
    const struct {
        int levels;
        const char* error;  // a text the compile reports; null: none
    } kCases[] = {
        {kLimit, nullptr},
        {kLimit + 1, "rule text nested too deeply (limit is 500)"},
    };
    for (const auto& shape : kShapes) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(shape.shape) + ", " + std::to_string(c.levels) + " levels");
            Log().clear();
            ASSERT_TRUE(E().LoadProject(
                Write(m_folder.Path(), "p.mvp", nested(shape.close, c.levels)).c_str()));
            AttachAll(E());
            bool compiled = false;
            test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                               [&] { compiled = E().CompileProject(); });
            const std::string log = Joined();
            // The reader never gives up for the stack.
            EXPECT_EQ(log.find("too many nested rules"), std::string::npos) << log;
            EXPECT_EQ(log.find("nested too deeply (the thread's stack"), std::string::npos) << log;
            if (c.error != nullptr) {
                EXPECT_FALSE(compiled);
                EXPECT_NE(log.find(c.error), std::string::npos) << log;
                continue;
            }
            EXPECT_TRUE(compiled) << log;
            if (!compiled) continue;
            EXPECT_EQ(log, "");
            std::vector<std::string> inputs{text(c.levels, 0)};
            if (shape.shortExtraB >= 0) inputs.push_back(text(2, shape.shortExtraB));
            for (const std::string& input : inputs) {
                Log().clear();
                DetachRunEvents();
                const char* result = nullptr;
                test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
                    result = E().TransformTextToText(input.c_str(), true, true, "");
                });
                EXPECT_STREQ(result, "");
                EXPECT_EQ(Joined(), "");
            }
        }
    }
}

// A project that fails gives the same messages in the same order at every
// compilation: the analysis walks the rules and nodes in the project's order,
// and a deep grammar on a host thread with a small stack fails for what it
// is (here a conflict at the start), never for the stack.
TEST_F(Boundary, AFailingProjectGivesTheSameMessagesAtEveryCompilation)
{
    constexpr int kRules = 1000;
    // P1 ::= P2 A, ..., the last ::= ANY A: the token before P1 asks down the
    // whole chain for the any-token node it may be followed by.
    std::string anyChain;
    for (int i = 1; i < kRules; ++i)
        anyChain += "[production P" + std::to_string(i) + "]\nP" + std::to_string(i + 1) + " A\n";
    anyChain += "[production P" + std::to_string(kRules) + "]\nANY A\n";
    // Q0 ::= Q1 A, ..., Q500 ::= B ( Q501 )? A, ..., the last ::= Q0 A: the
    // last rule's FIRST set is made while those it begins with are not final.
    std::string circle;
    for (int i = 0; i < kRules; ++i) {
        const std::string next = "Q" + std::to_string((i + 1) % kRules);
        circle += "[production Q" + std::to_string(i) + "]\n" +
                  (i == kRules / 2 ? "B ( " + next + " )? A" : next + " A") + "\n";
    }
    // R1 ::= ( R2 | B ), ..., the last ::= SKIP A: each call's question for
    // the skip node it may begin with goes into an alternative of the next.
    // Its skip sets cost the square of its length, so it is shorter than
    // the others.
    constexpr int kSkipRules = 300;
    std::string skipAlternatives;
    for (int i = 1; i < kSkipRules; ++i)
        skipAlternatives +=
            "[production R" + std::to_string(i) + "]\n( R" + std::to_string(i + 1) + " | B )\n";
    skipAlternatives += "[production R" + std::to_string(kSkipRules) + "]\nSKIP A\n";
    // W ::= ( A ( A ( ... | ( B )? ) )+ )+ ...: repetitions that end their
    // chains, two by two around alternatives that can be empty, nested deep:
    // whether the rule can end is asked out through the repetitions, and the
    // questions for an empty alternative (a skip node or a BREAK ahead) go
    // into every level.
    constexpr int kNestedLevels = 210;
    std::string nested = "A";
    for (int level = 0; level < kNestedLevels; ++level) {
        std::string outer = level % 3 != 2 ? "( A " : "( ";
        outer += nested;
        outer += level % 3 != 2 ? " )+" : " | ( B )? )";
        nested = std::move(outer);
    }
    const struct {
        const char* shape;
        std::string source;
        const char* conflict;
    } kCases[] = {
        {"calls in alternatives and loops", CallingChain(kRules, "(A B | A)* R0 EOF\n| R0 B EOF"),
         "\"k0\" is the start of several alternatives"},
        {"a chain of leading calls to an ANY", HostileSource("(A B | A)* B P1 A EOF", anyChain),
         "is the start of several alternatives"},
        {"a circle of calls", HostileSource("(A B | A)* Q0 EOF", circle),
         "is the start of several alternatives"},
        {"calls in alternatives leading to a SKIP",
         HostileSource("(A B | A)* R1 A EOF", skipAlternatives),
         "is the start of several alternatives"},
        {"repetitions and alternatives that can be empty, nested deep",
         HostileSource("(A B | A)* W EOF", "[production W]\n" + nested + "\n"),
         "is the start of several alternatives"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shape);
        const std::string path = Write(m_folder.Path(), "p.mvp", c.source);
        std::string first;
        for (int compilation = 0; compilation < 20; ++compilation) {
            SCOPED_TRACE(compilation);
            Log().clear();
            ASSERT_TRUE(E().LoadProject(path.c_str()));
            E().SetOnParserMessage(&OnParserMessage);
            E().SetOnException(&OnException);
            bool compiled = true;
            test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                               [&] { compiled = E().CompileProject(); });
            EXPECT_FALSE(compiled);
            if (compilation == 0) {
                first = Joined();
                EXPECT_NE(first.find(c.conflict), std::string::npos) << first;
                EXPECT_EQ(first.find("stack"), std::string::npos) << first;
                continue;
            }
            EXPECT_EQ(Joined(), first);
        }
    }
}

// A rule runs its elements one after the other, not one inside the other:
// rules of 10 000 elements run on a host thread with a small stack, to the
// action at their end, with every host event. A text one token short is the
// parse error it is, on the same thread.
TEST_F(Boundary, LongRulesRunOnAHostThreadWithASmallStack)
{
    constexpr int kLong = 10000;
    const std::string done = " {{ out << \"done\"; }}";
    const struct {
        const char* shape;
        std::string source;
        std::string text;
        const char* output;  // null: the run reports a parse error
    } kCases[] = {
        {"10 000 token names", HostileSource(Repeated("A", kLong) + done), Repeated("a", kLong),
         "done"},
        {"10 000 token names, one token short", HostileSource(Repeated("A", kLong) + done),
         Repeated("a", kLong - 1), nullptr},
        {"10 000 options", HostileSource(Repeated("A?", kLong) + done), Repeated("a", kLong / 2),
         "done"},
        {"5 000 groups", HostileSource(Repeated("(A|B)", kLong / 2) + done),
         Repeated("a b", kLong / 4), "done"},
        {"10 000 calls", HostileSource(Repeated("P", kLong) + done, "[production P]\nA\n"),
         Repeated("a", kLong), "done"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shape);
        Compile(c.source);
        AttachAll(E());
        Log().clear();
        const char* result = nullptr;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            result = E().TransformTextToText(c.text.c_str(), true, true, "");
        });
        const std::string log = Joined();
        const std::string end = log.substr(log.size() > 400 ? log.size() - 400 : 0);
        if (c.output == nullptr) {
            EXPECT_NE(log.find("message "), std::string::npos) << end;
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, c.output);
        EXPECT_EQ(log.find("message "), std::string::npos) << end;
        EXPECT_EQ(log.find("exception "), std::string::npos) << end;
        // Every token reached the host.
        size_t tokens = 0;
        for (const std::string& line : Log()) tokens += line.rfind("token ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(tokens, static_cast<size_t>((c.text.size() + 1) / 2));
    }
}

// The host's continue function is asked during a long compilation; a stop
// answer ends it with a message and clears the project.
int g_continueQuestions = 0;
bool ContinueAlways()
{
    ++g_continueQuestions;
    return true;
}
bool StopAtOnce()
{
    ++g_continueQuestions;
    return false;
}

TEST_F(Boundary, TheHostsContinueFunctionCanStopALongCompilation)
{
    const std::string path = Write(m_folder.Path(), "p.mvp", CallChain(2000, "A ", "B EOF"));
    const struct {
        KivContinueFn function;
        bool compiled;
        const char* log;
    } kCases[] = {
        {&ContinueAlways, true, ""},
        {&StopAtOnce, false, "exception User abort\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.compiled ? "going on" : "stopping");
        Log().clear();
        g_continueQuestions = 0;
        E().SetContinueFn(c.function);
        ASSERT_TRUE(E().LoadProject(path.c_str()));
        E().SetOnParserMessage(&OnParserMessage);
        E().SetOnException(&OnException);
        EXPECT_EQ(E().CompileProject(), c.compiled);
        EXPECT_EQ(Joined(), c.log);
        // A long compilation asks more than once; a stop is taken at the first.
        if (c.compiled)
            EXPECT_GT(g_continueQuestions, 1);
        else
            EXPECT_EQ(g_continueQuestions, 1);
        if (c.compiled) {
            Log().clear();
            const std::string text = Repeated("a", 2000) + " b";
            EXPECT_STREQ(E().TransformTextToText(text.c_str(), true, true, ""), "");
            EXPECT_EQ(Joined(), "");
            continue;
        }
        // A stopped compilation leaves no project behind: compiling again
        // finds none, and loading it again compiles it afresh.
        E().SetContinueFn(&ContinueAlways);
        EXPECT_FALSE(E().CompileProject());
        ASSERT_TRUE(E().LoadProject(path.c_str()));
        EXPECT_TRUE(E().CompileProject());
    }
}

// Nesting takes no stack of the host's thread: the run keeps its calls and
// structures in frames of its own. On a thread with a small stack the JSON
// example reads arrays nested a thousand deep to the same text, with its
// actions and every host event; input nested a million deep ends with the
// nesting count's parse error (a message, not an exception, and not the
// stack's), in a grammar of its own and in the JSON example, and the levels
// it entered are given back: the same engine then reads a thousand levels.
TEST_F(Boundary, DeepNestingRunsOnAHostThreadWithASmallStack)
{
    const std::string json = CTempFolder::Read(std::string(KIV_EXAMPLES_DIR) + "/json/project.mvs");
    Compile(json);
    AttachAll(E());
    constexpr int kDeep = 1000;
    const std::string text = std::string(kDeep, '[') + std::string(kDeep, ']');
    const char* result = nullptr;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        result = E().TransformTextToText(text.c_str(), true, true, "");
    });
    ASSERT_NE(result, nullptr) << Joined().substr(0, 400);
    EXPECT_EQ(std::string(result), text + "\n");
    const std::string log = Joined();
    EXPECT_EQ(log.find("message "), std::string::npos) << log.substr(0, 400);
    EXPECT_EQ(log.find("exception "), std::string::npos) << log.substr(0, 400);
    // Each array enters Value, Array and Element (the innermost no Element);
    // Json comes first.
    size_t entered = 0;
    for (const std::string& line : Log()) entered += line.rfind("enter ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entered, static_cast<size_t>(1 + 3 * kDeep - 1));
}

TEST_F(Boundary, InputNestedAMillionDeepEndsAtTheNestingLimitOnASmallStack)
{
    constexpr int kDepth = 1000000;
    constexpr int kShallow = 1000;
    const struct {
        const char* grammar;
        std::string source;
        std::string text;
        std::string shallow;
    } kCases[] = {
        {"a call inside an alternative", R"mvs([token L]
\(
[token R]
\)
[token X]
x
[production p]
n EOF
[production n]
L n R | X
)mvs",
         std::string(kDepth, '(') + "x" + std::string(kDepth, ')'),
         std::string(kShallow, '(') + "x" + std::string(kShallow, ')')},
        {"the JSON example", CTempFolder::Read(std::string(KIV_EXAMPLES_DIR) + "/json/project.mvs"),
         std::string(kDepth, '[') + std::string(kDepth, ']'),
         std::string(kShallow, '[') + std::string(kShallow, ']')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.grammar);
        Compile(c.source);
        E().SetOnParserMessage(&OnParserMessage);
        E().SetOnException(&OnException);
        const char* result = nullptr;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            result = E().TransformTextToText(c.text.c_str(), true, true, "");
        });
        EXPECT_NE(result, nullptr);  // a parse error, not an exception
        const std::string log = Joined();
        EXPECT_EQ(log.rfind("message too many nested productions (limit is 4096)", 0), 0u) << log;
        EXPECT_EQ(log.find("exception "), std::string::npos) << log;
        EXPECT_EQ(log.find("stack"), std::string::npos) << log;
        Log().clear();
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            result = E().TransformTextToText(c.shallow.c_str(), true, true, "");
        });
        EXPECT_NE(result, nullptr);
        EXPECT_EQ(Joined(), "");
    }
}

// An error thrown by an action three thousand productions deep leaves every
// frame of the run on its way out: the rule records, parameter scopes and
// nesting levels are given back, so the same engine then reads input nested
// four thousand deep (which a count left over would refuse), on a small stack.
TEST_F(Boundary, AnErrorThrownDeepInsideTheRunGivesBackEveryLevel)
{
    Compile(R"mvs([options]
IgnoreChars = " "
[token L]
\(
[token R]
\)
[token X]
x
[token Y]
y
[production p]
n EOF
[production n]
L n R | X {{ out << "x"; }} | Y {{ vint v; v[5] = 1; }}
)mvs");
    E().SetOnParserMessage(&OnParserMessage);
    E().SetOnException(&OnException);
    const struct {
        int depth;
        char inner;
        const char* output;  // null: the run fails with the log's exception
        const char* log;     // the start of the log
    } kCases[] = {
        {3000, 'y', nullptr, "exception Index is out of range 5"},
        {4000, 'x', "x", ""},
        {3000, 'y', nullptr, "exception Index is out of range 5"},
        {4090, 'x', "x", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + c.inner);
        Log().clear();
        const std::string text = std::string(static_cast<size_t>(c.depth), '(') + c.inner +
                                 std::string(static_cast<size_t>(c.depth), ')');
        const char* result = nullptr;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            result = E().TransformTextToText(text.c_str(), true, true, "");
        });
        const std::string log = Joined();
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        if (c.output == nullptr) continue;
        ASSERT_NE(result, nullptr) << log;
        EXPECT_STREQ(result, c.output);
        EXPECT_EQ(log, "");
    }
}

}  // namespace

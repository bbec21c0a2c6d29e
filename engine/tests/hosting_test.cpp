// The engine library in the hands of hosts that push it: an export called
// from inside a callback or from a second thread, two copies of the library
// in two threads, and a host that unloads the library before it exits. Like
// the boundary suite, this program links none of the engine's objects: it
// loads libkiv_engine.so with dlopen and binds the exports it needs by name.
#include <dlfcn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/kiv_engine.h"
#include "tests/support/engine_exports.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

using SEngine = SEngineExports;

const SEngine& Engine() { return LoadedEngineExports(KIV_ENGINE_LIBRARY); }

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

void OnException(const char* text) { Log().push_back(std::string("exception ") + text); }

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

class Hosting : public ::testing::Test {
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

// A continue function that must never be asked.
bool ThrowingContinue() { throw 42; }

// ---- one export at a time ----------------------------------------------------

constexpr char kRefused[] =
    "exception an export of the engine was called while another one runs (from inside a "
    "callback or from another thread); the call is refused\n";

// The export a callback calls, once; it notes what the export answered.
std::function<std::string()> g_inside;
std::string g_insideAnswer;

void OnEnterProductionCallingAnExport(const char*, int)
{
    if (!g_inside) return;
    const std::function<std::string()> call = std::move(g_inside);
    g_inside = nullptr;
    g_insideAnswer = call();
}

// Each export, called from inside a run's callback, is refused: it answers
// its failure value, the host hears why, and the run goes on untouched (the
// configuration parameter that the run prints first stays empty, the
// objects stay, the next run works).
TEST_F(Hosting, AnExportCalledFromACallbackIsRefusedWithoutTouchingTheRun)
{
    auto yes = [](bool value) { return std::string(value ? "true" : "false"); };
    auto text = [](const char* value) { return std::string(value ? value : "null"); };
    const std::string path = Write(m_folder.Path(), "p.mvp", kEcho);
    struct SCase {
        const char* what;
        std::function<std::string()> call;
        const char* answer;
    };
    const SCase cases[] = {
        {"text run", [&] { return text(E().TransformTextToText("b", true, true, "")); }, "null"},
        {"tree run", [&] { return yes(E().TransformTextToTree("b", true, true, "")); }, "false"},
        {"file run",
         [&] {
             const std::string in = m_folder.Write("in.txt", "b");
             return yes(E().TransformFile(in.c_str(), m_folder.File("out.txt").c_str(), true, true,
                                          false, ""));
         },
         "false"},
        {"load", [&] { return yes(E().LoadProject(path.c_str())); }, "false"},
        {"compile", [&] { return yes(E().CompileProject()); }, "false"},
        {"free",
         [&] {
             E().Free();
             return text(E().GetApi() ? "objects" : nullptr);
         },
         "objects"},
        {"init",
         [&] {
             E().Init();
             return std::string("-");
         },
         "-"},
        {"config",
         [&] {
             E().SetConfigParam("changed");
             return std::string("-");
         },
         "-"},
        {"callback",
         [&] {
             E().SetOnException(nullptr);
             return std::string("-");
         },
         "-"},
        {"continue function",
         [&] { return text(E().SetContinueFn(&ThrowingContinue) ? "stored" : nullptr); }, "null"},
        {"version", [&] { return std::to_string(E().GetVersionMinor()); }, "7"},
    };
    for (const SCase& c : cases) {
        Compile(kEcho);
        E().SetOnException(&OnException);
        E().SetOnEnterProduction(&OnEnterProductionCallingAnExport);
        g_inside = c.call;
        g_insideAnswer.clear();
        EXPECT_STREQ(E().TransformTextToText("a b", true, true, ""), "()<a>[b]") << c.what;
        EXPECT_EQ(g_insideAnswer, c.answer) << c.what;
        EXPECT_EQ(Joined(), kRefused) << c.what;
        // Nothing of the refused call stayed behind.
        Log().clear();
        ASSERT_NE(E().GetApi(), nullptr) << c.what;
        EXPECT_STREQ(E().TransformTextToText("b", true, true, ""), "()[b]") << c.what;
        EXPECT_EQ(Joined(), "") << c.what;
        EXPECT_EQ(E().SetContinueFn(nullptr), nullptr) << c.what;
    }
}

// A second thread meets the engine while the first one's run is inside its
// continue function; the two meet there by handshake, not by timing.
std::mutex g_meeting;
std::condition_variable g_met;
bool g_runInside = false;
bool g_otherDone = false;

bool ContinueAfterTheOtherThread()
{
    std::unique_lock<std::mutex> lock(g_meeting);
    g_runInside = true;
    g_met.notify_all();
    g_met.wait(lock, [] { return g_otherDone; });
    return true;
}

TEST_F(Hosting, AnExportFromAnotherThreadDuringARunIsRefused)
{
    g_runInside = false;
    g_otherDone = false;
    E().SetContinueFn(&ContinueAfterTheOtherThread);
    Compile(R"mvs([token A]
a
[production p]
A {{ int n = 0; while (n < 1000) { n += 1; } out << n; }} EOF
)mvs");
    E().SetOnException(&OnException);
    const char* other = "not called";
    std::thread second([&] {
        std::unique_lock<std::mutex> lock(g_meeting);
        g_met.wait(lock, [] { return g_runInside; });
        other = E().TransformTextToText("a", true, true, "");
        E().Free();
        g_otherDone = true;
        g_met.notify_all();
    });
    const char* first = E().TransformTextToText("a", true, true, "");
    second.join();
    EXPECT_STREQ(first, "1000");
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Joined(), std::string(kRefused) + kRefused);
    EXPECT_NE(E().GetApi(), nullptr);
}

// Two copies of the library, each with its interpreter plug-in beside it,
// run at the same time in two threads; what the process holds once (the XML
// library) is shared without harm.
TEST_F(Hosting, TwoCopiesOfTheLibraryRunInTwoThreadsAtOnce)
{
    const std::string project = Write(m_folder.Path(), "p.mvp", kEcho);
    struct SCopy {
        KivLoadProjectFn LoadProject;
        KivCompileProjectFn CompileProject;
        KivTransformTextToTextFn TransformTextToText;
        KivFreeFn Free;
        int good = 0;
    };
    SCopy copies[2];
    for (int i = 0; i < 2; ++i) {
        const std::string folder = m_folder.File("copy" + std::to_string(i));
        boost::filesystem::create_directory(folder);
        const boost::filesystem::path engine(KIV_ENGINE_LIBRARY);
        const std::string ivalrun = (engine.parent_path() / "libkiv_ivalrun.so").string();
        boost::filesystem::copy_file(ivalrun, folder + "/libkiv_ivalrun.so");
        const std::string copy = folder + "/libkiv_engine_copy.so";
        boost::filesystem::copy_file(engine, copy);
        void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        BindEngineExport(library, "_LoadProject", copies[i].LoadProject);
        BindEngineExport(library, "_CompileProject", copies[i].CompileProject);
        BindEngineExport(library, "_TransformTextToText", copies[i].TransformTextToText);
        BindEngineExport(library, "_Free", copies[i].Free);
        ASSERT_TRUE(copies[i].LoadProject(project.c_str()));
        ASSERT_TRUE(copies[i].CompileProject());
    }
    constexpr int kRuns = 100;
    auto work = [](SCopy& copy) {
        for (int run = 0; run < kRuns; ++run) {
            const char* output = copy.TransformTextToText("a b", true, true, "");
            if (output != nullptr && std::string(output) == "()<a>[b]") ++copy.good;
        }
        copy.Free();
    };
    std::thread first(work, std::ref(copies[0]));
    std::thread second(work, std::ref(copies[1]));
    first.join();
    second.join();
    EXPECT_EQ(copies[0].good, kRuns);
    EXPECT_EQ(copies[1].good, kRuns);
}

// A host that is done with the engine frees its objects, unloads the library
// and returns from main; its exit must be clean and its buffered output
// written, also after the run loaded the interpreter plug-in. Each case runs
// the host as a program of its own with its output in a file.
TEST_F(Hosting, AHostThatUnloadsTheLibraryExitsCleanlyWithItsOutput)
{
    struct SCase {
        const char* what;
        bool project;
        const char* text;      // null: no run
        const char* expected;  // the host's standard output
    };
    const SCase cases[] = {
        {"nothing loaded", false, nullptr, ""},
        {"a compiled project", true, nullptr, ""},
        {"one run with script code", true, "a b a", "()<a>[b]<a>\n"},
    };
    const std::string project = Write(m_folder.Path(), "p.mvp", kEcho);
    for (const SCase& c : cases) {
        std::string command = std::string("'") + KIV_UNLOAD_HOST + "' '" + KIV_ENGINE_LIBRARY + "'";
        if (c.project) command += " '" + project + "'";
        if (c.text != nullptr) command += std::string(" '") + c.text + "'";
        command += " > '" + m_folder.File("out.txt") + "' 2> '" + m_folder.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.what << ": status " << status << "\n"
            << CTempFolder::Read(m_folder.File("err.txt"));
        EXPECT_EQ(CTempFolder::Read(m_folder.File("out.txt")), c.expected) << c.what;
    }
}

// ---- one compiled project, many runs ------------------------------------------

// While the run is in a call of Scaled (factor 10) from S, Scaled's action
// parses "up up at 7" with S, which calls Scaled again (factor 100); the
// outer call must still see its own factor afterwards. "at x" fails in the
// sub-parse, "at 2 at" fails the run inside a call.
constexpr char kNested[] = R"mvs([options]
Startrule = S
IgnoreChars = " "
[token WORD]
[a-z]+
[token NUM]
[0-9]+
[production S]
{{ int k; k = 1; }}
( "up" {{ k = k * 10; }}
| "at" {{ int v; v = }} Scaled[k] {{ out << v << ";"; }}
)* EOF
[production Scaled params="int factor" returns="int"]
NUM {{ if (factor == 100) return factor;
       int n; n = stoi(xState.str());
       if (n == 0) { out << "("; if (S("up up at 7")) out << "ok"; else out << "no"; out << ")"; }
       if (n == 1) { out << "("; if (S("up at x")) out << "ok"; else out << "no"; out << ")"; }
       return factor + n; }}
)mvs";

// Run after run of one compiled project, in a kept start scope and in a new
// one, after a failed sub-parse and after a run that failed inside a call:
// each run gives what the same text gave the first time.
TEST_F(Hosting, ACompiledProjectGivesTheSameTextRunAfterRun)
{
    Compile(kNested);
    E().SetOnException(&OnException);
    struct SCase {
        const char* input;
        bool newScope;
        const char* output;
    };
    const SCase cases[] = {
        {"up at 0 at 2", true, "(100;ok)10;12;"},  {"up at 0 at 2", true, "(100;ok)10;12;"},
        {"up at 0 at 2", false, "(100;ok)10;12;"}, {"at 1 up at 3", false, "(no)2;13;"},
        {"up at 0 at 2", false, "(100;ok)10;12;"}, {"at 2 at", false, "3;"},
        {"up at 0 at 2", false, "(100;ok)10;12;"}, {"at 2 at", true, "3;"},
        {"up at 0 at 2", true, "(100;ok)10;12;"},
    };
    int run = 0;
    for (const SCase& c : cases) {
        const char* output = E().TransformTextToText(c.input, c.newScope, true, "");
        EXPECT_STREQ(output, c.output) << "run " << run << ": " << c.input;
        ++run;
    }
    EXPECT_EQ(Joined(), "");
}

}  // namespace

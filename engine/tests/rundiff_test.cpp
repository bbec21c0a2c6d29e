// The table run against the node-by-node reference run: every end-to-end
// project (engine/tests/e2e/projects, with the inputs of its table), every
// example sample and every project that a page of the user's guide runs
// (as docs/check_examples.py --extract writes them, with the pages' inputs)
// runs both ways, under every combination of the options that change how a
// parse reads its input, and both runs must give the same output, the same
// success and the same host events in the same order: the documents,
// productions, tokens, branches, messages and exceptions, as the run
// recorder writes them. Each form runs in an application of its own, made
// afresh for each combination and given the cases in the same order, so
// that what an engine keeps from one run to the next (counters, names)
// is the same on both sides.
//
// The expected results themselves are the end-to-end suite's and the
// examples suite's business; this suite only asks that the two run forms
// agree, case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/kiv_engine.h"
#include "engine/tests/run_fixture.h"
#include "engine/tests/referencerun.h"
#include "tests/support/script_forms.h"
#include "tests/support/case_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/option_combinations.h"
#include "tests/support/projectsource.h"

namespace {

namespace fs = boost::filesystem;
using namespace kiv_test;
using kiv_run_test::CNodeByNodeRun;
using kiv_run_test::CRunLog;

// ---- the inputs -----------------------------------------------------------

// One input to run: a text run or a file run.
struct SCase {
    std::string name;
    bool file = false;
    std::string input, config, extra;
};

// A project and its inputs: an end-to-end table's cases (the first block
// that gives an input, config or extra gives it), or an example's samples.
struct SProject {
    std::string name;
    std::string source;  // path of the project source
    std::vector<SCase> cases;
    // The project sources packed beside it (a project names another as its
    // preprocessor); every end-to-end project when empty.
    std::vector<std::string> beside;
    // A page may show a project that a combination, or every one, refuses.
    bool fromDocs = false;
};

void PrintTo(const SProject& project, std::ostream* out) { *out << project.name; }

SProject ReadCases(const fs::path& path)
{
    SProject project;
    project.name = path.stem().string();
    project.source = (path.parent_path() / (project.name + ".mvs")).string();
    const STable table = ReadTable(CTempFolder::Read(path.string()));
    if (!table.source.empty()) project.source = (fs::path(KIV_SOURCE_DIR) / table.source).string();
    std::map<std::string, size_t> byName;
    for (const SBlock& block : table.blocks) {
        if (block.kind == "compile" || block.name.empty()) continue;
        if (byName.count(block.name) == 0) {
            byName[block.name] = project.cases.size();
            project.cases.push_back({block.name, block.kind == "file", "", "", ""});
        }
        SCase& run = project.cases[byName[block.name]];
        if (run.input.empty()) run.input = ValueOf(block, "input");
        if (run.config.empty()) run.config = ValueOf(block, "config");
        if (run.extra.empty()) run.extra = ValueOf(block, "extra");
    }
    return project;
}

// An example's samples as file runs, with the options of their .args file.
SProject ReadExample(const fs::path& folder)
{
    SProject project;
    project.name = "example_" + folder.filename().string() + "_samples";
    project.source = (folder / "project.mvs").string();
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) files.push_back(entry);
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string ext = file.extension().string();
        if (!fs::is_regular_file(file) || file.filename() == "project.mvs" || ext == ".expected" ||
            ext == ".args")
            continue;
        SCase sample{file.filename().string(), true, CTempFolder::Read(file.string()), "", ""};
        if (fs::exists(file.string() + ".args")) {
            // "--config VALUE" and "--extra VALUE", a quoted value keeping its blanks.
            std::string args = CTempFolder::Read(file.string() + ".args");
            std::vector<std::string> words;
            size_t i = 0;
            while (i < args.size()) {
                if (std::isspace(static_cast<unsigned char>(args[i]))) {
                    ++i;
                    continue;
                }
                std::string word;
                if (args[i] == '"') {
                    const size_t close = args.find('"', i + 1);
                    word = args.substr(i + 1, close - i - 1);
                    i = close == std::string::npos ? args.size() : close + 1;
                } else {
                    while (i < args.size() && !std::isspace(static_cast<unsigned char>(args[i])))
                        word += args[i++];
                }
                words.push_back(word);
            }
            for (size_t w = 0; w + 1 < words.size(); w += 2) {
                if (words[w] == "--config") sample.config = words[w + 1];
                if (words[w] == "--extra") sample.extra = words[w + 1];
            }
        }
        project.cases.push_back(sample);
    }
    return project;
}

// The projects that the pages of the user's guide run, with the pages'
// inputs: one folder per example (and per version of a project that a page
// changes), each project source beside its case table.
void AddDocsProjects(std::vector<SProject>& projects)
{
    if (!fs::is_directory(KIV_DOCS_EXAMPLES_DIR)) return;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(KIV_DOCS_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".cases") continue;
        SProject project = ReadCases(entry.path());
        if (project.cases.empty()) continue;
        const fs::path folder = entry.path().parent_path();
        project.name = "docs_" + fs::relative(entry.path(), KIV_DOCS_EXAMPLES_DIR).string();
        project.name = project.name.substr(0, project.name.size() - std::strlen(".cases"));
        for (char& c : project.name)
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
        for (const fs::directory_entry& other : fs::directory_iterator(folder))
            if (other.path().extension() == ".mvs" && other.path() != project.source)
                project.beside.push_back(other.path().string());
        std::sort(project.beside.begin(), project.beside.end());
        project.fromDocs = true;
        projects.push_back(project);
    }
}

std::vector<SProject> Projects()
{
    std::vector<SProject> projects;
    for (const fs::directory_entry& entry : fs::directory_iterator(KIV_E2E_PROJECTS_DIR))
        if (entry.path().extension() == ".cases") projects.push_back(ReadCases(entry.path()));
    for (const fs::directory_entry& entry : fs::directory_iterator(KIV_EXAMPLES_DIR))
        if (fs::exists(entry.path() / "project.mvs")) projects.push_back(ReadExample(entry.path()));
    AddDocsProjects(projects);
    std::sort(projects.begin(), projects.end(),
              [](const SProject& a, const SProject& b) { return a.name < b.name; });
    return projects;
}

// ---- the two runs ---------------------------------------------------------

// What a host sees of one run.
struct SSeen {
    std::string output;
    bool success = false;
    std::string events;
};

class RunForms : public kiv_run_test::RunTest, public ::testing::WithParamInterface<SProject> {
protected:
    // Packs the project sources beside the project (every end-to-end one
    // unless the project names its own: a project names its preprocessor as
    // "lower.mvp") and the project itself, with the combination's options;
    // answers the project file, "" on a fault.
    std::string Pack(const SProject& project, const SCombination& c)
    {
        std::vector<std::string> beside = project.beside;
        if (!project.fromDocs)
            for (const fs::directory_entry& entry : fs::directory_iterator(KIV_E2E_PROJECTS_DIR))
                if (entry.path().extension() == ".mvs") beside.push_back(entry.path().string());
        // A page may show a source beside it that is refused on its own.
        for (const std::string& source : beside)
            if (!PackOne(source, fs::path(source).stem().string(), c, project.fromDocs) &&
                !project.fromDocs)
                return "";
        // A page's project is named after its source, as `morvane -p` names
        // it: a project without a start rule starts with the rule of its name.
        const std::string name =
            project.fromDocs ? fs::path(project.source).stem().string() : project.name;
        if (!PackOne(project.source, name, c, project.fromDocs)) return "";
        return m_folder.File(name + ".mvp");
    }

    // Writes `name`.mvp from `source`; false when the source does not read,
    // which fails the test unless a page may show such a project.
    bool PackOne(const std::string& source, const std::string& name, const SCombination& c,
                 bool mayFail)
    {
        const SProjectSource read =
            ReadProjectSource(WithOptions(CTempFolder::Read(source), c), name);
        if (!mayFail) {
            EXPECT_TRUE(read.errors.empty()) << source << ": " << read.errors.front().text;
        }
        if (!read.errors.empty()) return false;
        m_folder.Write(name + ".mvp", CMvpWriter().ProjectFile(read.file).Bytes());
        return true;
    }

    // A fresh application with the recorder attached, the project loaded
    // and compiled; false when the combination refuses the project.
    static bool Prepare(CMVAppl_Cl& appl, const std::string& path, bool actions)
    {
        CRunLog::Attach(appl);
        appl.NewProject();
        const bool loaded = appl.LoadProject(path);
        appl.EnableActions(actions);
        return loaded && appl.CompileProject();
    }

    SSeen RunOnce(CMVAppl_Cl& appl, const SCase& run)
    {
        CRunLog::Clear();
        CRunLog::RecordParseEvents(true);
        appl.SetConfigParam(run.config);
        SSeen seen;
        if (!run.file) {
            std::string result;
            const char* text =
                appl.TransformTextToText(run.input.c_str(), true, true, run.extra, result);
            seen.success = text != nullptr;
            if (text != nullptr) seen.output = text;
        } else {
            const std::string source = m_folder.Write("case.in", run.input);
            const std::string target = m_folder.File("case.out");
            fs::remove(target);
            seen.success = appl.TransformSource(source, target, true, true, false, run.extra);
            seen.output = fs::exists(target) ? CTempFolder::Read(target) : "(no file)";
        }
        seen.events = CRunLog::Joined();
        // The note on UTF-8 text results comes once per compilation, at the
        // first text run of either form: no difference of the run forms.
        const std::string note = std::string("exception ") + KIV_UTF8_TEXT_RESULT_NOTE + "\n";
        if (seen.events.rfind(note, 0) == 0) seen.events.erase(0, note.size());
        CRunLog::Clear();
        return seen;
    }

    // Runs every case of the project, under each combination `wanted`
    // admits, in two fresh applications, the second while a `TReference`
    // switch is on, and compares what each case gives: output, success and
    // events.
    template <typename TReference, typename TWanted>
    void CompareWithReference(TWanted wanted)
    {
        const SProject& project = GetParam();
        ASSERT_FALSE(project.cases.empty());
        int compared = 0;
        for (const SCombination& c : AllCombinations()) {
            if (!wanted(c)) continue;
            SCOPED_TRACE(Name(c));
            const std::string path = Pack(project, c);
            if (project.fromDocs && path.empty()) continue;
            ASSERT_NE(path, "");
            // Some combinations refuse a project on purpose (the tables say
            // which); there is nothing to run then.
            CMVAppl_Cl usual("", true);
            CMVAppl_Cl reference("", true);
            if (!Prepare(usual, path, c.actions)) continue;
            ASSERT_TRUE(Prepare(reference, path, c.actions));
            for (const SCase& run : project.cases) {
                SCOPED_TRACE("case \"" + run.name + "\"");
                const SSeen seen = RunOnce(usual, run);
                SSeen expected;
                {
                    const TReference form;
                    expected = RunOnce(reference, run);
                }
                EXPECT_EQ(seen.output, expected.output);
                EXPECT_EQ(seen.success, expected.success);
                EXPECT_EQ(seen.events, expected.events);
                ++compared;
            }
        }
        // A project that never compiled or ran would compare nothing; a page
        // may show a project that is refused, to show the refusal.
        if (project.fromDocs && compared == 0)
            GTEST_SKIP() << "every combination refuses the project, as its page may show";
        EXPECT_GT(compared, 0);
    }
};

TEST_P(RunForms, TheTableRunAndTheNodeByNodeRunAgreeOnEveryCase)
{
    CompareWithReference<CNodeByNodeRun>([](const SCombination&) { return true; });
}

// The script code of each project (its actions, functions, grammar
// conditions, production arguments and parameters' defaults) runs compiled
// and as the syntax tree it was compiled from: the same output, success and
// events, case by case. The options that change how the input is read do
// not change how scripts run; those with and without actions are run.
TEST_P(RunForms, CompiledScriptsAndTheirTreesAgreeOnEveryCase)
{
    CompareWithReference<ivalrun_test::CTreeForm>(
        [](const SCombination& c) { return !c.la && !c.glit; });
}

INSTANTIATE_TEST_SUITE_P(Projects, RunForms, ::testing::ValuesIn(Projects()),
                         [](const auto& info) { return info.param.name; });

// ---- the error log ----------------------------------------------------------

class ErrorLines : public kiv_run_test::RunTest {
protected:
    // The error lines a text run writes, without their time stamps.
    std::vector<std::string> Lines(const std::string& input)
    {
        const CLogCapture capture;
        Run(input);
        std::vector<std::string> lines;
        for (const std::string& line : capture.Lines()) {
            const size_t stamped = line.find(": ");
            lines.push_back(stamped == std::string::npos ? line : line.substr(stamped + 2));
        }
        return lines;
    }
};

// An error leaves every node it passes with an error line, innermost first:
// also an alternatives node that ends its chain, whether it is a
// production's whole body, nested in another one or last in a loop's body.
TEST_F(ErrorLines, AnErrorInsideAlternativesWritesTheLinesOfTheNodeByNodeRun)
{
    Compile(R"([options]
Startrule = S
IgnoreChars = " "
[production S]
( "a" ( Inner | "n" ( "m" Inner | "k" ) ) )* EOF
[production Inner]
( "b" {{ int z = 0; out << 1 / z; }} | "c" {{ out << "c"; }} )
)");
    for (const char* input : {"a c a b a c", "a n m c a n m b", "a n k a n m b"}) {
        SCOPED_TRACE(input);
        const std::vector<std::string> table = Lines(input);
        std::vector<std::string> reference;
        {
            CNodeByNodeRun nodeByNode;
            reference = Lines(input);
        }
        EXPECT_EQ(table, reference);
        const auto alternatives =
            std::count_if(table.begin(), table.end(), [](const std::string& line) {
                return line.find("CProduction_ALT::Step") != std::string::npos;
            });
        EXPECT_GE(alternatives, 2);
    }
}

}  // namespace

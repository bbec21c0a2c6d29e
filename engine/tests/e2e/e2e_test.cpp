// Whole projects as users run them: each project source under projects/ (and
// each example project) is packed with the project's own writer, loaded by a
// host that binds the engine library's exports by name, compiled and run on
// the inputs of its table, under every combination of the options that change
// how a parse reads its input:
//   la    the look-ahead token buffer ("LATokenBuffer")
//   glit  the global literal scanner ("GlobalLiteralScanner")
//   case  case-sensitive literals ("CaseSensitive")
//   act   the actions (`_EnableActions`)
// The first three are written into the options of every packed project (a
// preprocessor's too); the project sources set none of them themselves.
// The table format is described in README.md beside this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/kiv_engine.h"
#include "tests/support/case_table.h"
#include "tests/support/engine_exports.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/option_combinations.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = boost::filesystem;
using namespace kiv_test;

// ---- the exports a host uses ----------------------------------------------

using SEngine = SEngineExports;

// The library is loaded once and never unloaded: the interpreter plug-in it
// loads depends on it.
const SEngine& Engine() { return LoadedEngineExports(KIV_ENGINE_LIBRARY); }

// ---- what the host is told ------------------------------------------------

// One line per callback; the run's folder is written as $DIR.
std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}
std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string WithoutFolder(std::string text)
{
    const std::string& folder = Folder();
    if (folder.empty()) return text;
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "$DIR");
    return text;
}

void OnParserMessage(const char* text, int start, int end, const char* production, const char*,
                     int kind, int code)
{
    Log().push_back("message " + std::to_string(kind) + " " + std::to_string(code) + " " +
                    std::to_string(start) + "-" + std::to_string(end) + " " + production + ": " +
                    WithoutFolder(text));
}
void OnException(const char* text) { Log().push_back("exception: " + WithoutFolder(text)); }
void OnFileSuccess(const char*, const char*, const char* text)
{
    Log().push_back("filesuccess: " + WithoutFolder(text));
}
void OnFileError(const char*, const char*, const char* text)
{
    Log().push_back("fileerror: " + WithoutFolder(text));
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// ---- combinations ---------------------------------------------------------

// A `when` filter: blank-separated terms DIMENSION=on|off, all of which must
// hold; an empty filter holds for every combination. Answers false with
// `fault` set for a term it cannot read.
bool Holds(std::string_view filter, const SCombination& c, std::string& fault)
{
    size_t i = 0;
    bool all = true;
    while (i < filter.size()) {
        if (filter[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = filter.find(' ', i);
        if (end == std::string_view::npos) end = filter.size();
        const std::string term(filter.substr(i, end - i));
        i = end;
        bool known = false;
        for (int d = 0; d < 4; ++d) {
            const std::string name = kDimensions[d];
            if (term == name + "=on" || term == name + "=off") {
                known = true;
                if (Value(c, d) != (term == name + "=on")) all = false;
            }
        }
        if (!known) {
            fault = "unknown term \"" + term + "\" in when=\"" + std::string(filter) + "\"";
            return false;
        }
    }
    return all;
}

// ---- the projects ---------------------------------------------------------

// A project under test: its table and its source.
struct SProject {
    std::string name;
    std::string table;   // path of the table
    std::string source;  // path of the project source
};

void PrintTo(const SProject& project, std::ostream* out) { *out << project.name; }

std::vector<SProject> Projects()
{
    std::vector<SProject> projects;
    const fs::path folder = fs::path(KIV_E2E_DIR) / "projects";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".cases") continue;
        SProject project;
        project.name = entry.path().stem().string();
        project.table = entry.path().string();
        const STable table = ReadTable(CTempFolder::Read(project.table));
        project.source = table.source.empty() ? (folder / (project.name + ".mvs")).string()
                                              : (fs::path(KIV_SOURCE_DIR) / table.source).string();
        projects.push_back(project);
    }
    std::sort(projects.begin(), projects.end(),
              [](const SProject& a, const SProject& b) { return a.name < b.name; });
    return projects;
}

// Packs `source` with the combination's options into `folder` as NAME.mvp;
// answers the fault, or "" when it was packed.
std::string Pack(const std::string& source, const std::string& name, const SCombination& c,
                 const CTempFolder& folder)
{
    const SProjectSource read = ReadProjectSource(WithOptions(CTempFolder::Read(source), c), name);
    if (!read.errors.empty())
        return source + ":" + std::to_string(read.errors.front().line) + ": " +
               read.errors.front().text;
    folder.Write(name + ".mvp", CMvpWriter().ProjectFile(read.file).Bytes());
    return "";
}

// ---- the runs -------------------------------------------------------------

struct SParam {
    SProject project;
    SCombination combination;
};

void PrintTo(const SParam& p, std::ostream* out)
{
    *out << p.project.name << " " << Name(p.combination);
}

class Project : public ::testing::TestWithParam<SParam> {
protected:
    void SetUp() override
    {
        Log().clear();
        Engine().SetContinueFn(nullptr);
        Engine().Init();
        Engine().SetOnParserMessage(&OnParserMessage);
        Engine().SetOnException(&OnException);
        Engine().SetOnFileSuccess(&OnFileSuccess);
        Engine().SetOnFileError(&OnFileError);
        Folder() = m_folder.Path();
    }
    void TearDown() override
    {
        Engine().Free();
        Folder().clear();
    }

    CTempFolder m_folder;
};

// The one block of `blocks` whose filter holds for `c`; a table fault when
// none or several hold (every combination has exactly one expected column).
const SBlock* Select(const std::vector<const SBlock*>& blocks, const SCombination& c,
                     bool noneAllowed)
{
    const SBlock* chosen = nullptr;
    for (const SBlock* block : blocks) {
        std::string fault;
        const bool holds = Holds(block->when, c, fault);
        EXPECT_EQ(fault, "") << "table line " << block->line;
        if (!holds) continue;
        EXPECT_EQ(chosen, nullptr) << "table lines " << chosen->line << " and " << block->line
                                   << " both hold for " << Name(c);
        chosen = block;
    }
    if (!noneAllowed && chosen == nullptr && !blocks.empty())
        ADD_FAILURE() << "no block of \"" << blocks.front()->name << "\" (table line "
                      << blocks.front()->line << ") holds for " << Name(c);
    return chosen;
}

TEST_P(Project, RunsEveryCaseOfItsTable)
{
    const SProject& project = GetParam().project;
    const SCombination& c = GetParam().combination;
    const STable table = ReadTable(CTempFolder::Read(project.table));
    ASSERT_EQ(Joined(table.faults), "");

    // Every project source of the folder is packed, so that a project finds
    // its preprocessor beside it.
    const fs::path folder = fs::path(KIV_E2E_DIR) / "projects";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".mvs") {
            ASSERT_EQ(Pack(entry.path().string(), entry.path().stem().string(), c, m_folder), "");
        }
    }
    if (!table.source.empty()) {
        ASSERT_EQ(Pack(project.source, project.name, c, m_folder), "");
    }

    // The compilation.
    std::vector<const SBlock*> compiles;
    for (const SBlock& block : table.blocks)
        if (block.kind == "compile") compiles.push_back(&block);
    const SBlock* compile = Select(compiles, c, /*noneAllowed=*/true);
    const std::string path = m_folder.File(project.name + ".mvp");
    Log().clear();
    // Only a compilation reads the actions flag (without actions it compiles
    // the conditions alone), so it is set between loading and compiling.
    const bool loaded = Engine().LoadProject(path.c_str());
    Engine().EnableActions(c.actions);
    const bool compiled = loaded && Engine().CompileProject();
    if (compile != nullptr) {
        const std::string result = ValueOf(*compile, "result");
        ASSERT_TRUE(result == "ok" || result == "refused") << "table line " << compile->line;
        EXPECT_EQ(compiled, result == "ok") << Joined(Log());
        EXPECT_EQ(Joined(Log()), Joined(compile->messages));
    } else {
        ASSERT_TRUE(compiled) << Joined(Log());
    }
    if (!compiled) {
        // No run case may hold where the compilation is refused.
        for (const SBlock& block : table.blocks) {
            std::string fault;
            if (block.kind != "compile" && Holds(block.when, c, fault))
                ADD_FAILURE() << "table line " << block.line << " holds for " << Name(c)
                              << ", where the project does not compile";
        }
        return;
    }

    // The cases, in table order of their first block.
    std::vector<std::string> names;
    std::map<std::string, std::vector<const SBlock*>> cases;
    for (const SBlock& block : table.blocks) {
        if (block.kind == "compile") continue;
        if (cases.count(block.name) == 0) names.push_back(block.name);
        cases[block.name].push_back(&block);
    }
    int pending = 0;
    for (const std::string& name : names) {
        const std::vector<const SBlock*>& blocks = cases[name];
        const SBlock* block = Select(blocks, c, /*noneAllowed=*/false);
        if (block == nullptr) continue;
        SCOPED_TRACE("case \"" + name + "\", table line " + std::to_string(block->line));
        if (!ValueOf(*block, "pending").empty()) {
            ++pending;
            continue;
        }
        // The input, config and extra are those of the first block that
        // gives them.
        std::string input, config, extra;
        for (const SBlock* b : blocks) {
            if (b->values.count("input") && input.empty()) input = ValueOf(*b, "input");
            if (b->values.count("config") && config.empty()) config = ValueOf(*b, "config");
            if (b->values.count("extra") && extra.empty()) extra = ValueOf(*b, "extra");
        }
        Engine().SetConfigParam(config.c_str());
        Log().clear();
        std::string output;
        if (block->kind == "run") {
            const char* result =
                Engine().TransformTextToText(input.c_str(), true, true, extra.c_str());
            if (result == nullptr)
                Log().push_back("(no text)");
            else
                output = result;
        } else {
            const std::string source = m_folder.Write(name + ".in", input);
            const std::string target = m_folder.File(name + ".out");
            const bool success = Engine().TransformFile(source.c_str(), target.c_str(), true, true,
                                                        false, extra.c_str());
            output = fs::exists(target) ? CTempFolder::Read(target) : "(no file)";
            const std::string expected = ValueOf(*block, "success");
            EXPECT_TRUE(expected == "yes" || expected == "no") << "success = yes or no";
            EXPECT_EQ(success, expected == "yes") << Joined(Log());
        }
        EXPECT_EQ(output, ValueOf(*block, "output")) << "input: \"" << input << "\"\n"
                                                     << Joined(Log());
        EXPECT_EQ(Joined(Log()), Joined(block->messages)) << "input: \"" << input << "\"";
    }
    if (pending > 0)
        std::printf("%d case(s) marked pending not run for %s\n", pending, Name(c).c_str());
}

std::vector<SParam> Params()
{
    std::vector<SParam> params;
    for (const SProject& project : Projects())
        for (const SCombination& c : AllCombinations()) params.push_back({project, c});
    return params;
}

INSTANTIATE_TEST_SUITE_P(E2e, Project, ::testing::ValuesIn(Params()), [](const auto& info) {
    return info.param.project.name + "_" + Name(info.param.combination);
});

// Every table names cases with one input and fills the expected columns of
// every combination exactly once.
class Table : public ::testing::TestWithParam<SProject> {};

TEST_P(Table, GivesEachCaseOneInput)
{
    const STable table = ReadTable(CTempFolder::Read(GetParam().table));
    ASSERT_EQ(Joined(table.faults), "");
    std::map<std::string, int> inputs;
    bool runs = false;
    for (const SBlock& block : table.blocks) {
        if (block.kind == "compile") continue;
        runs = true;
        inputs[block.name] += static_cast<int>(block.values.count("input"));
        EXPECT_EQ(block.values.count("output"), 1u)
            << "table line " << block.line << " has no output";
    }
    EXPECT_TRUE(runs) << "a table without cases";
    for (const auto& [name, count] : inputs) EXPECT_EQ(count, 1) << "case " << name;
}

INSTANTIATE_TEST_SUITE_P(E2e, Table, ::testing::ValuesIn(Projects()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Every example project under examples/ transforms each of its samples into
// the sample's expected output, byte for byte.
//
// A sample is a file F beside the example's `project.mvs`, with its output
// in `F.expected` and, optionally, the host options of its run in `F.args`
// (`--config TEXT` and `--extra TEXT`, a TEXT with blanks in double quotes).
// The project source is packed into a project file in a temporary folder,
// loaded and compiled in-process, and F goes through one file run into a
// target in that folder, with a fresh scope and the last-input flag, as the
// host's `-i F -o OUT` does: so the project's own encoding options decide how
// F is read and its output written. A run passes only when it also reports
// no parser message, no exception and no file error.
// Every scanner the compilation of an example (or of an end-to-end project
// of the engine's tests) makes is checked to be read by the scan automaton.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem.hpp>

#include "compiler/codata.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "engine/appl.h"
#include "engine/engine.h"
#include "foundation/language.h"
#include "foundation/mverror.h"
#include "foundation/continuefunction.h"
#include "tests/support/script_forms.h"
#include "runtime/scanautomaton.h"
#include "tests/support/language_guard.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = boost::filesystem;

// What a run reported besides its result, one line per callback.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> lines;
    return lines;
}

void OnParserMessage(const char* text, int32_t start, int32_t, const char* production, const char*,
                     int32_t kind, int32_t)
{
    Reports().push_back("message at " + std::to_string(start) + " kind " + std::to_string(kind) +
                        " [" + production + "]: " + text);
}

void OnException(const char* text) { Reports().push_back(std::string("exception: ") + text); }

void OnFileError(const char*, const char*, const char* text)
{
    Reports().push_back(std::string("file error: ") + text);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The options of a sample's run, read from its ".args" file.
struct SRunOptions {
    std::string config;
    std::string extra;
    std::string fault;  // why the options could not be read; empty when they could
};

// The words of `text`: blank-separated, a double-quoted word keeps its blanks.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            word = std::string(text.substr(i + 1, close - i - 1));
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        words.push_back(word);
    }
    return words;
}

SRunOptions ReadOptions(std::string_view text)
{
    SRunOptions options;
    const std::vector<std::string> words = Words(text);
    for (size_t i = 0; i < words.size(); ++i) {
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--config" && hasValue)
            options.config = words[++i];
        else if (words[i] == "--extra" && hasValue)
            options.extra = words[++i];
        else
            options.fault = "unsupported option \"" + words[i] + "\"";
    }
    return options;
}

struct SSample {
    std::string example;  // the example's folder
    std::string input;    // the sample's path
};

void PrintTo(const SSample& sample, std::ostream* out) { *out << sample.input; }

std::string Name(const SSample& sample)
{
    const std::string file = fs::path(sample.input).filename().string();
    std::string name = fs::path(sample.example).filename().string() + "_" + file;
    const auto other = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); };
    std::replace_if(name.begin(), name.end(), other, '_');
    return name;
}

bool IsSample(const fs::path& file)
{
    const std::string ext = file.extension().string();
    return fs::is_regular_file(file) && file.filename() != "project.mvs" && ext != ".expected" &&
           ext != ".args";
}

// Every sample of every example folder, in name order.
std::vector<SSample> Samples()
{
    std::vector<SSample> samples;
    const fs::path root(KIV_EXAMPLES_DIR);
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!fs::exists(folder.path() / "project.mvs")) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
            if (IsSample(file.path()))
                samples.push_back({folder.path().string(), file.path().string()});
    }
    std::sort(samples.begin(), samples.end(),
              [](const SSample& a, const SSample& b) { return a.input < b.input; });
    return samples;
}

// The path of a project source.
struct SSourcePath {
    std::string path;
};

// Loads and compiles an example's project (or any project source) into
// `appl`, with the recorder attached; `options` are lines added at the top
// of its options section.
class ExampleRun {
public:
    explicit ExampleRun(const std::string& folder, const std::string& options = "")
        : ExampleRun(SSourcePath{folder + "/project.mvs"}, options)
    {
        example = folder;
    }
    explicit ExampleRun(const SSourcePath& sourcePath, const std::string& options = "")
    {
        appl.SetOnParserMessage(&OnParserMessage);
        appl.SetOnException(&OnException);
        appl.SetOnFileError(&OnFileError);
        Reports().clear();
        std::string source = CTempFolder::Read(sourcePath.path);
        const std::string head = "[options]\n";
        const size_t at = source.find(head);
        if (at != std::string::npos) source.insert(at + head.size(), options);
        const SProjectSource read = ReadProjectSource(source, "project");
        if (!read.errors.empty()) {
            fault = fs::path(sourcePath.path).filename().string() + ":" +
                    std::to_string(read.errors.front().line) + ": " + read.errors.front().text;
            return;
        }
        const std::string path =
            m_folder.Write("project.mvp", CMvpWriter().ProjectFile(read.file).Bytes());
        appl.NewProject();
        if (!appl.LoadProject(path) || !appl.CompileProject())
            fault = "the project does not compile:\n" + Joined(Reports()) + Diagnostics();
    }

    // A file run as the host makes it for `-i FILE -o OUT`, FILE holding
    // `input`: the bytes of OUT afterwards, also when the run failed.
    std::string Run(const std::string& input, const SRunOptions& options)
    {
        Reports().clear();
        appl.SetConfigParam(options.config);
        const std::string source = m_folder.Write("input", input);
        const std::string target = m_folder.File("output");
        boost::filesystem::remove(target);
        appl.TransformSource(source, target, /*newScope=*/true, /*lastInput=*/true,
                             /*append=*/false, options.extra);
        return CTempFolder::Read(target);
    }

    std::string Diagnostics() const
    {
        std::string text;
        for (int32_t i = 0; i < appl.GetErrorCount(); ++i) {
            const CMVError& e = appl.GetError(i);
            text += e.GetRulename() + " @" + std::to_string(e.GetStartPos()) + ": " +
                    e.GetErrorString() + "\n";
        }
        return text;
    }

    std::string fault;    // why the project could not be used; empty when it compiled
    std::string example;  // the example's folder, when the run was made from one
    CMVAppl_Cl appl{"", true};

private:
    CTempFolder m_folder;
};

class Example : public ::testing::TestWithParam<SSample> {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }
    CLanguageGuard m_language;
};

TEST_P(Example, TransformsTheSampleIntoItsExpectedOutput)
{
    const SSample& sample = GetParam();
    ASSERT_TRUE(fs::exists(sample.input + ".expected")) << sample.input << " has no .expected";
    SRunOptions options;
    if (fs::exists(sample.input + ".args"))
        options = ReadOptions(CTempFolder::Read(sample.input + ".args"));
    ASSERT_EQ(options.fault, "");

    ExampleRun run(sample.example);
    ASSERT_EQ(run.fault, "");
    const std::string result = run.Run(CTempFolder::Read(sample.input), options);
    EXPECT_EQ(result, CTempFolder::Read(sample.input + ".expected"));
    EXPECT_EQ(Joined(Reports()), "");
}

// Script functions and actions run as compiled slot code (the plug-in's
// default) and as the syntax trees they were compiled from: each sample gives the same
// output and the same reports both ways, each way in an engine of its own.
TEST_P(Example, TheSampleGivesTheSameWithScriptFunctionsRunAsTrees)
{
    const SSample& sample = GetParam();
    SRunOptions options;
    if (fs::exists(sample.input + ".args"))
        options = ReadOptions(CTempFolder::Read(sample.input + ".args"));
    ASSERT_EQ(options.fault, "");
    const std::string input = CTempFolder::Read(sample.input);
    std::string compiled;
    std::string compiledReports;
    {
        ExampleRun run(sample.example);
        ASSERT_EQ(run.fault, "");
        compiled = run.Run(input, options);
        compiledReports = Joined(Reports());
    }
    const ivalrun_test::CTreeForm tree;
    ExampleRun run(sample.example);
    ASSERT_EQ(run.fault, "");
    EXPECT_EQ(run.Run(input, options), compiled);
    EXPECT_EQ(Joined(Reports()), compiledReports);
}

INSTANTIATE_TEST_SUITE_P(Samples, Example, ::testing::ValuesIn(Samples()),
                         [](const auto& info) { return Name(info.param); });

// The bodies of the examples (actions and script functions) that still run
// as syntax trees, each with the construct that keeps it one: the list
// shrinks as the compiler learns them, and a body that falls back to a
// tree unnoticed fails here. Each example is compiled once and runs all its
// samples, so that each function meets its first call, which checks it as
// a function after the compilation checked it as code.
TEST(ExampleBodies, OnlyTheseStayTreesForTheseReasons)
{
    ASSERT_TRUE(ivalrun_test::CTreeBodyList::Available());
    std::vector<std::string> bodies;
    {
        const ivalrun_test::CTreeBodyList listing(bodies);
        const std::vector<SSample> samples = Samples();
        std::unique_ptr<ExampleRun> run;
        for (const SSample& sample : samples) {
            SRunOptions options;
            if (fs::exists(sample.input + ".args"))
                options = ReadOptions(CTempFolder::Read(sample.input + ".args"));
            if (run == nullptr || sample.example != run->example) {
                run = std::make_unique<ExampleRun>(sample.example);
                ASSERT_EQ(run->fault, "");
            }
            run->Run(CTempFolder::Read(sample.input), options);
        }
    }
    std::sort(bodies.begin(), bodies.end());
    const std::vector<std::string> expected;
    EXPECT_EQ(Joined(bodies), Joined(expected));
}

// The pieces that the compiled bodies of the examples still leave to the
// tree, each with the body it is in: the list shrinks as the compiler learns
// them, and a construct that goes back to the tree unnoticed fails here.
TEST(ExampleBodies, OnlyThesePiecesAreLeftToTheTree)
{
    ASSERT_TRUE(ivalrun_test::CTreePieceList::Available());
    std::vector<std::string> pieces;
    {
        const ivalrun_test::CTreePieceList listing(pieces);
        std::unique_ptr<ExampleRun> run;
        for (const SSample& sample : Samples()) {
            SRunOptions options;
            if (fs::exists(sample.input + ".args"))
                options = ReadOptions(CTempFolder::Read(sample.input + ".args"));
            if (run == nullptr || sample.example != run->example) {
                run = std::make_unique<ExampleRun>(sample.example);
                ASSERT_EQ(run->fault, "");
            }
            run->Run(CTempFolder::Read(sample.input), options);
        }
    }
    std::sort(pieces.begin(), pieces.end());
    const std::vector<std::string> expected;
    EXPECT_EQ(Joined(pieces), Joined(expected));
}

// Inputs an example's grammar must refuse: each run reports a parse error.
// The input is a file's bytes, read as the samples are, so that a NUL reaches
// the grammar too; whatever the run wrote holds no control byte that XML or
// JSON text cannot hold.
struct SRefused {
    const char* example;
    std::string input;
    const char* config = "";  // the configuration parameter of the run
};

void PrintTo(const SRefused& refused, std::ostream* out)
{
    *out << refused.example << " (" << refused.config << "): \"";
    for (char c : refused.input) {
        if (std::isprint(static_cast<unsigned char>(c)))
            *out << c;
        else
            *out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
    }
    *out << "\"";
}

class Refused : public ::testing::TestWithParam<SRefused> {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }
    CLanguageGuard m_language;
};

TEST_P(Refused, TheRunReportsAParseError)
{
    ExampleRun run(std::string(KIV_EXAMPLES_DIR) + "/" + GetParam().example);
    ASSERT_EQ(run.fault, "");
    SRunOptions options;
    options.config = GetParam().config;
    const std::string output = run.Run(GetParam().input, options);
    ASSERT_FALSE(Reports().empty()) << "accepted";
    EXPECT_NE(Reports().front().find(" kind 5 "), std::string::npos) << Joined(Reports());
    for (char c : output)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            << "control byte " << (static_cast<unsigned>(c) & 0xFF) << " in the output:\n"
            << output;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Json, Refused,
    ::testing::Values(SRefused{"json", "[1,]"}, SRefused{"json", "[01]"}, SRefused{"json", "1 2"},
                      SRefused{"json", "[\"a\tb\"]"}, SRefused{"json", "{\"a\" 1}"},
                      SRefused{"json", "{\"a\":1,}"}, SRefused{"json", "[1"},
                      SRefused{"json", "\"\\x\""}, SRefused{"json", "-"}, SRefused{"json", "1."},
                      SRefused{"json", ""}, SRefused{"json", "[\"a\0b\"]"s},
                      SRefused{"json", "\"\0\""s}, SRefused{"json", "[1,\0 2]"s},
                      SRefused{"json", "[\"\x1f\"]"}));

INSTANTIATE_TEST_SUITE_P(Calc, Refused,
                         ::testing::Values(SRefused{"calc", "1 +\n"}, SRefused{"calc", "(1\n"},
                                           SRefused{"calc", "1 2\n"}));

// XML holds no control character but tab, line feed and carriage return, in
// text mode as in the document.
INSTANTIATE_TEST_SUITE_P(Csv2xml, Refused,
                         ::testing::Values(SRefused{"csv2xml", "\"open\n"},
                                           SRefused{"csv2xml", "a\"b\n"},
                                           SRefused{"csv2xml", "a\0b\n"s},
                                           SRefused{"csv2xml", "a\0b\n"s, "dom"},
                                           SRefused{"csv2xml", "x,\"a\0b\"\n"s},
                                           SRefused{"csv2xml", "x,\"a\0b\"\n"s, "dom"},
                                           SRefused{"csv2xml", "ok\nbell\x07\n"},
                                           SRefused{"csv2xml", "\"vt\x0b\"\n", "dom"},
                                           SRefused{"csv2xml", "esc\x1b\n", "dom"}));

// A source the run reads as UTF-8 ("SourceEncoding" 1) into its Windows-1252
// texts: what is no valid UTF-8, or a character those texts cannot hold,
// fails the run with one file error naming its byte offset, and no output.
struct SBadSource {
    const char* example;
    const char* options;  // added to the example's options
    std::string input;
    const char* config;
    const char* message;  // the file error's text
};

void PrintTo(const SBadSource& bad, std::ostream* out)
{
    *out << bad.example << ": " << bad.message;
}

class BadUtf8Source : public ::testing::TestWithParam<SBadSource> {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }
    CLanguageGuard m_language;
};

TEST_P(BadUtf8Source, FailsTheRunNamingTheOffset)
{
    const SBadSource& bad = GetParam();
    ExampleRun run(std::string(KIV_EXAMPLES_DIR) + "/" + bad.example, bad.options);
    ASSERT_EQ(run.fault, "");
    SRunOptions options;
    options.config = bad.config;
    EXPECT_EQ(run.Run(bad.input, options), "");
    ASSERT_FALSE(Reports().empty()) << "accepted";
    EXPECT_EQ(Reports().front(), std::string("file error: ") + bad.message);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BadUtf8Source,
    ::testing::Values(
        // The example says its input is UTF-8: a Windows-1252 "caf\xE9" is no UTF-8.
        SBadSource{"csv2xml", "", "name\ncaf\xE9\n", "", "invalid UTF-8 sequence at byte offset 8"},
        SBadSource{"csv2xml", "", "name\ncaf\xE9\n", "dom",
                   "invalid UTF-8 sequence at byte offset 8"},
        SBadSource{"csv2xml", "", "a,\xC4\x80\n", "dom",
                   "character U+0100 at byte offset 2 has no Windows-1252 byte"},
        // JSON read and written as UTF-8: no character turns into '?'.
        SBadSource{"json", "SourceEncoding = 1\nTargetEncoding = 1\n",
                   "[\"\xC4\x80 \xCE\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xC5\x81 \xF0\x9F\x98\x80\"]", "",
                   "character U+0100 at byte offset 2 has no Windows-1252 byte"},
        SBadSource{"json", "SourceEncoding = 1\nTargetEncoding = 1\n",
                   "[\"\xC3\xA9\", \"\xF0\x9F\x98\x80\"]", "",
                   "character U+1F600 at byte offset 8 has no Windows-1252 byte"}));

// A first field far longer than Boost's matcher follows through its
// repeat: the scan automaton decides where the quoted field ends, at the
// start of a record as anywhere else.
TEST(CsvExample, AVeryLongQuotedFieldFirstInItsRecordIsRead)
{
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::English);
    ExampleRun run(std::string(KIV_EXAMPLES_DIR) + "/csv2xml");
    ASSERT_EQ(run.fault, "");
    const std::string field(50000, 'x');
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n  <row>\n";
    const std::string tail = "  </row>\n</table>\n";
    EXPECT_EQ(run.Run("\"" + field + "\",b\n", {}),
              head + "    <field>" + field + "</field>\n    <field>b</field>\n" + tail);
    EXPECT_EQ(Joined(Reports()), "");
    EXPECT_EQ(run.Run("a,\"" + field + "\"\n", {}),
              head + "    <field>a</field>\n    <field>" + field + "</field>\n" + tail);
    EXPECT_EQ(Joined(Reports()), "");
}

// The project sources whose scanners are looked at: every example's, and
// every one under the engine's end-to-end projects where that folder exists.
std::vector<std::string> ProjectSources()
{
    std::vector<std::string> sources;
    for (const fs::directory_entry& folder : fs::directory_iterator(fs::path(KIV_EXAMPLES_DIR)))
        if (fs::exists(folder.path() / "project.mvs"))
            sources.push_back((folder.path() / "project.mvs").string());
    const fs::path projects(KIV_E2E_PROJECTS_DIR);
    if (fs::is_directory(projects))
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(projects))
            if (fs::is_regular_file(file.path()) && file.path().extension() == ".mvs")
                sources.push_back(file.path().string());
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Patterns the scan automaton is known not to read, each with the reason;
// a part with one of them is read by Boost. None at present.
struct SNotRead {
    std::string pattern;
    std::string reason;
};
const std::vector<SNotRead> kNotRead;

bool KnownNotRead(const std::string& pattern)
{
    return std::any_of(kNotRead.begin(), kNotRead.end(),
                       [&](const SNotRead& known) { return pattern == known.pattern; });
}

// Why the automaton does not read `pattern`.
std::string Refusal(const std::string& pattern, uint32_t flags, bool searched)
{
    morva::SAutomatonSource source;
    source.pattern = pattern;
    source.flags = flags;
    source.searched = searched;
    try {
        morva::CMV_ScanAutomaton automaton(source);
        return "the automaton reads it, yet the part does not use it";
    } catch (const std::exception& refused) {
        return refused.what();
    }
}

// One line per part of a compiled project that the automaton does not
// read, naming the scanner, the pattern and why.
std::string PartsNotReadByTheAutomaton(CMVAppl_Cl& appl)
{
    std::string lines;
    const CCoData& store = appl.GetEngine()->GetCoData();
    for (CMVScanner* scanner : store.Scanners()) {
        const CMVRegexScanner* regex = scanner->GetRegexScanner();
        const CMVIgnoreScanner* ignore = scanner->GetIgnoreScanner();
        if ((scanner->GetLiteralScanner() || (regex && regex->GetPattern())) &&
            !scanner->AutomatonReadsTokens())
            lines += scanner->GetName() + ": literals and patterns not read\n";
        if (regex && regex->GetPattern() && !scanner->AutomatonReadsPattern()) {
            const std::string pattern = regex->GetPattern()->str();
            if (!KnownNotRead(pattern))
                lines += scanner->GetName() + ": pattern " + pattern + ": " +
                         Refusal(pattern, regex->GetSyntaxFlags(), false) + "\n";
        }
        if (ignore && ignore->GetPattern() && !scanner->AutomatonReadsIgnored()) {
            const std::string pattern = ignore->GetPattern()->str();
            if (!KnownNotRead(pattern))
                lines += scanner->GetName() + ": ignore pattern " + pattern + ": " +
                         Refusal(pattern, ignore->GetSyntaxFlags(), false) + "\n";
        }
    }
    for (const auto& [node, skip] : store.SkipScanners()) {
        if (!skip || !skip->HasPattern() || skip->AutomatonSearches()) continue;
        const std::string pattern = skip->GetRegexText();
        if (!KnownNotRead(pattern))
            lines += skip->GetName() + ": stop texts " + pattern + ": " +
                     Refusal(pattern, skip->GetSyntaxFlags(), true) + "\n";
    }
    return lines;
}

class EveryScanner : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }
    CLanguageGuard m_language;
};

// Every scanner a project's compilation makes is read by the scan
// automaton: the literals and patterns of each position, its ignore
// pattern, each skip part's stop texts. A project that does not compile
// has none to look at.
TEST_P(EveryScanner, IsReadByTheScanAutomaton)
{
    ExampleRun run(SSourcePath{GetParam()});
    if (!run.fault.empty()) GTEST_SKIP() << run.fault;
    EXPECT_EQ(PartsNotReadByTheAutomaton(run.appl), "");
}

INSTANTIATE_TEST_SUITE_P(Projects, EveryScanner, ::testing::ValuesIn(ProjectSources()),
                         [](const auto& info) {
                             const fs::path path(info.param);
                             std::string name = path.parent_path().filename().string() + "_" +
                                                path.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

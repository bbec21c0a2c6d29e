// Whole projects, written as project sources, compiled and run the way a host
// runs them: positions whose rules scan with settings of their own get
// scanners of their own, a project compiled again finds the scanners it
// made before, tokens the scan automaton decides are read whatever the
// length of their text, and so are the blanks and comments of a rule.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "compiler/mvscanner.h"
#include "engine/appl.h"
#include "engine/engine.h"
#include "foundation/language.h"
#include "foundation/continuefunction.h"
#include "tests/support/language_guard.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

// What a run reported besides its result, one line per callback.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> lines;
    return lines;
}

void OnParserMessage(const char* text, int32_t start, int32_t, const char* production, const char*,
                     int32_t, int32_t)
{
    Reports().push_back(std::to_string(start) + " [" + production + "]: " + text);
}

void OnException(const char* text) { Reports().push_back(std::string("exception: ") + text); }

std::string Joined()
{
    std::string text;
    for (const std::string& line : Reports()) text += line + "\n";
    return text;
}

// A project source packed, loaded and compiled in-process.
class ProjectRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        Reports().clear();
        m_appl.SetOnParserMessage(&OnParserMessage);
        m_appl.SetOnException(&OnException);
    }

    // Loads `source`; false with the reason reported when it does not load.
    bool Load(const std::string& source)
    {
        const SProjectSource read = ReadProjectSource(source, "project");
        EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors.front().text);
        const std::string path =
            m_folder.Write("project.mvp", CMvpWriter().ProjectFile(read.file).Bytes());
        m_appl.NewProject();
        return m_appl.LoadProject(path);
    }
    bool Compile() { return m_appl.CompileProject(); }

    // A text run with a fresh scope as the last input: the output, or
    // "failed:" and what was reported.
    std::string Run(const std::string& text)
    {
        Reports().clear();
        std::string result;
        m_appl.TransformTextToText(text.c_str(), /*newScope=*/true, /*lastInput=*/true, "", result);
        return Reports().empty() ? result : "failed: " + Joined();
    }

    std::size_t ScannerCount()
    {
        std::size_t count = 0;
        for (CMVScanner* scanner : m_appl.GetEngine()->GetCoData().Scanners()) {
            (void)scanner;
            ++count;
        }
        return count;
    }

    CLanguageGuard m_language;
    CTempFolder m_folder;
    CMVAppl_Cl m_appl{"", true};
};

// Each token as "<TEXT>" for literals and "[TEXT]" for the identifier, so
// that the output shows how every word was read.
const char kSharingEcho[] = R"(
[token IDENT]
[a-z]+
---
out << "[" << xState.str() << "]";
)";

struct SSharingCase {
    const char* name;
    const char* project;  // options and rules; the tokens are kSharingEcho's
    const char* input;
    const char* output;  // or "failed"
};

void PrintTo(const SSharingCase& row, std::ostream* out) { *out << row.name; }

class ScannerSharing : public ProjectRun, public ::testing::WithParamInterface<SSharingCase> {};

// A rule with local scanning options reads with them, although another
// position has the same parts and tokens and scans with other settings.
TEST_P(ScannerSharing, ARuleReadsWithItsOwnScanningSettings)
{
    const SSharingCase& row = GetParam();
    ASSERT_TRUE(Load(std::string(row.project) + kSharingEcho)) << Joined();
    ASSERT_TRUE(Compile()) << Joined();
    const std::string result = Run(row.input);
    if (std::string(row.output) == "failed")
        EXPECT_EQ(result.rfind("failed", 0), 0u) << result;
    else
        EXPECT_EQ(result, row.output);
}

// R tests every literal of the global literal part, S only its admissible
// ones; R's own ignore text names the project's characters: R's positions
// have the same parts as S's.
const char kLocalOptions[] = R"(
[options]
Startrule = S
GlobalLiteralScanner = 1

[production S]
"c" R IDENT EOF

[production R options="0x10040F" ignore="\t\n\r "]
"b" "y"
)";

// B reads words without the whole-word test from its second position on; A,
// with the same tokens there, with it: a letter after "if" leaves the
// literal to B alone. (B's first token is read at S's position.)
const char kSeparatedOff[] = R"mvs(
[options]
Startrule = S
GlobalLiteralScanner = 1

[token LETTER]
[a-z]
---
out << "(" << xState.str() << ")";

[production S]
"a" A "b" B EOF

[production A]
"go" "if" LETTER

[production B options="0x407" ignore="\t\n\r "]
"go" "if" LETTER
)mvs";

INSTANTIATE_TEST_SUITE_P(Projects, ScannerSharing,
                         ::testing::Values(SSharingCase{"local options", kLocalOptions, "c b y z",
                                                        "[z]"},
                                           SSharingCase{"separated off in one rule", kSeparatedOff,
                                                        "a go if x b go ifx", "(x)(x)"},
                                           SSharingCase{"separated on in the other", kSeparatedOff,
                                                        "a go ifx b go if x", "failed"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A project loaded once compiles a second time as it did the first: the
// global scanners, whose token sets a compilation completes after filing
// them, are found under their completed sets, so no scanner is made twice,
// and the project runs as before.
TEST_F(ProjectRun, ASecondCompilationMakesTheSameScanners)
{
    const char* const projects[] = {
        "[options]\nStartrule = S\n\n[production S]\nEOF\n",
        "[options]\nStartrule = S\n\n[token W]\n[a-z]+\n\n[production S]\n( W | \"-\" )* EOF\n",
    };
    for (const char* project : projects) {
        SCOPED_TRACE(project);
        ASSERT_TRUE(Load(project)) << Joined();
        ASSERT_TRUE(Compile()) << Joined();
        const std::size_t first = ScannerCount();
        ASSERT_TRUE(Compile()) << Joined();
        EXPECT_EQ(ScannerCount(), first);
        EXPECT_EQ(Run(""), "");
    }
}

// T ends with a SKIP and U with an ANY: both take from what may follow their
// rule, which the analysis unites over the rule's callers. A compilation
// lets that go once its analysis is over; compiled again, the project makes
// it anew and skips and takes any token exactly as it did the first time.
const char kSkipAndAnyAtRuleEnds[] = R"(
[options]
Startrule = S
IgnoreChars = " \t\r\n"

[token W]
[a-z]+
---
out << "[" << xState.str() << "]";

[production S]
( R | Q )* EOF

[production R]
"k" T ";" {{ out << ";"; }}

[production T]
"o" SKIP {{ out << "<" << xState.str() << ">"; }}

[production Q]
"q" U "." {{ out << "."; }}

[production U]
"a" ANY {{ out << "{" << xState.str() << "}"; }}
)";

TEST_F(ProjectRun, ASecondCompilationSkipsAndTakesAnyTokenAsTheFirst)
{
    struct SRow {
        const char* input;
        const char* output;  // or "failed"
    };
    const SRow rows[] = {
        {"k o abc def ; k o x y ;", "<abc def >;<x y >;"},
        {"q a k . q a ; .", "{k}.{;}."},
        {"k o q a . ; q a k .", "<q a . >;{k}."},
        {"k o ;", "failed"},
        {"q a .", "failed"},
    };
    ASSERT_TRUE(Load(kSkipAndAnyAtRuleEnds)) << Joined();
    for (int compilation = 1; compilation <= 2; ++compilation) {
        SCOPED_TRACE("compilation " + std::to_string(compilation));
        ASSERT_TRUE(Compile()) << Joined();
        for (const SRow& row : rows) {
            SCOPED_TRACE(row.input);
            const std::string result = Run(row.input);
            if (std::string(row.output) == "failed")
                EXPECT_EQ(result.rfind("failed", 0), 0u) << result;
            else
                EXPECT_EQ(result, row.output);
        }
    }
}

// Literals that begin one another, read in any case: the longest literal
// wins, and a literal no longer than what the pattern reads gives way to
// the pattern only when the pattern reads more. Each literal part fills its
// search tree at its first scan; the answers are those of a tree filled
// when the part is made, at every run of one compilation and after the
// project is compiled again.
const char kLiteralsThatBeginOneAnother[] = R"(
[options]
Startrule = S
IgnoreChars = " \t\r\n"
CaseSensitive = 0

[token Id]
[a-z]+

[production S]
( "=" {{ out << "1"; }} | "==" {{ out << "2"; }} | "=>" {{ out << "3"; }}
| "do" {{ out << "D"; }} | "done" {{ out << "N"; }} | Id {{ out << "<" << xState.str() << ">"; }} )* EOF
)";

TEST_F(ProjectRun, LiteralsAreReadTheSameAtEveryRunOfACompiledProject)
{
    struct SRow {
        const char* input;
        const char* output;
    };
    const SRow rows[] = {
        {"= == => =>= ===", "1233121"},
        {"do done doing DONE Do", "DN<doing>ND"},
        {"dodo don =done", "<dodo><don>1N"},
    };
    ASSERT_TRUE(Load(kLiteralsThatBeginOneAnother)) << Joined();
    for (int compilation = 1; compilation <= 2; ++compilation) {
        SCOPED_TRACE("compilation " + std::to_string(compilation));
        ASSERT_TRUE(Compile()) << Joined();
        for (int run = 1; run <= 2; ++run) {
            for (const SRow& row : rows) {
                SCOPED_TRACE(row.input);
                EXPECT_EQ(Run(row.input), row.output) << "run " << run;
            }
        }
    }
}

// Tokens whose pattern Boost's own matcher explores in very many ways: the
// scan automaton decides them, and Boost is not asked for their length nor
// for sub-matches nobody needs, however long the text.
TEST_F(ProjectRun, TokensBeyondBoostsBoundsAreReadWhateverTheirLength)
{
    struct SRow {
        const char* project;
        std::string input;
        std::string output;
    };
    const std::string letters(40, 'q');
    std::string continued = "'";
    for (int i = 0; i < 1200; ++i) continued += "ab\\\n";
    const SRow rows[] = {
        // A repeat of an alternation that splits a word many ways.
        {"[options]\nStartrule = S\n\n[token W]\n([a-z]+|[1-9])+\n\n[production S]\n"
         "( W {{ out << xState.str().size() << \";\"; }} )* EOF\n",
         letters + " ab12c " + letters + letters, "40;5;80;"},
        // An unterminated string with continued lines beside a token for
        // everything else: the quote, then the rest.
        {"[options]\nStartrule = S\n\n[token STR]\n'([^'\\\\\\r\\n]|\\\\(.|\\r?\\n))*'\n\n"
         "[token OTHER]\n[^']+|'\n\n[production S]\n( STR {{ out << \"S\"; }} | OTHER {{ out << "
         "\"O\" << xState.str().size() << \";\"; }} )* EOF\n",
         continued, "O1;O" + std::to_string(continued.size() - 1) + ";"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.project);
        ASSERT_TRUE(Load(row.project)) << Joined();
        ASSERT_TRUE(Compile()) << Joined();
        EXPECT_EQ(Run(row.input), row.output);
    }
}

// The white space and comments between a rule's elements are passed however
// long they run, up to the longest rule text a project holds; a run of
// 60 000 blanks once made the rule reader give up ("Ran out of stack space").
TEST_F(ProjectRun, ARuleReadsPastLongRunsOfBlanksAndComments)
{
    std::string gap(60000, ' ');
    for (int i = 0; i < 1000; ++i) gap += i % 2 == 0 ? "/* a comment */\t" : "// to the end\n";
    const std::string source =
        "[options]\nStartrule = S\n\n[token W]\n[a-z]+\n\n[production S]\n( W" + gap +
        "{{ out << xState.str() << \";\"; }}\n// last\n)* EOF\n";
    ASSERT_TRUE(Load(source)) << Joined();
    ASSERT_TRUE(Compile()) << Joined();
    EXPECT_EQ(Run("ab cd"), "ab;cd;");
}

}  // namespace

#include "tests/support/projectsource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/elementscript.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"
#include "tests/support/recording_defaults.h"

namespace {

// The notation parsers' defaults that reading hands on, kept from the
// process-wide parsers for one test.
struct SRecordedParsers {
    CRecordingDefaults defaults;
    const CNotationDefaultsRegistration registration{defaults};
};

// Control characters written as C escapes, so a dump stays one line.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void Field(std::string& dump, const char* name, const std::string& value)
{
    if (!value.empty()) dump += std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// One element as `Name(text=".." ...)`, its non-empty fields only, the
// option word in hexadecimal when not zero.
std::string DumpElement(const CFunctionScript& e, const std::string& extra = "")
{
    std::string dump = e.GetName() + "(";
    Field(dump, "text", e.GetText());
    Field(dump, "csqu", e.GetCsqu());
    Field(dump, "params", e.GetParams());
    Field(dump, "returns", e.GetReturntype());
    Field(dump, "comment", e.GetComment());
    if (e.GetOptions() != 0) {
        char word[32];
        std::snprintf(word, sizeof word, " options=0x%x", e.GetOptions());
        dump += word;
    }
    dump += extra + ")";
    // A leading blank after "(" carries no information.
    const std::size_t open = dump.find("( ");
    if (open != std::string::npos) dump.erase(open + 1, 1);
    return dump;
}

// "N=name V=version T[..] P[..] E[..] O=options": everything a read database
// holds of a packed source, each map in its own order.
std::string Dump(CMVApplData& database)
{
    std::string dump = "N=" + database.GetName() + " V=" + database.GetProjectVersionString();
    dump += " T[";
    for (auto it = database.GetTokensBegin(); it != database.GetTokensEnd(); ++it) {
        dump += (it == database.GetTokensBegin() ? "" : " ") + DumpElement(*it->second);
    }
    dump += "] P[";
    for (auto it = database.GetProductionsBegin(); it != database.GetProductionsEnd(); ++it) {
        std::string extra;
        Field(extra, "ignore", it->second->GetIgnoreChars());
        Field(extra, "inclusion", it->second->GetLocalInclusionProdName());
        dump += (it == database.GetProductionsBegin() ? "" : " ") + DumpElement(*it->second, extra);
    }
    dump += "] E[";
    for (auto it = database.GetElementsBegin(); it != database.GetElementsEnd(); ++it) {
        dump += (it == database.GetElementsBegin() ? "" : " ") + DumpElement(*it->second);
    }
    return dump + "] O=" + Escaped(DumpOptions(*database.GetProjectOptions()));
}

// Packs `source` and reads it back as the engine does; "" or the read error.
std::string PackAndRead(const std::string& source, CMVApplData& database)
{
    const SProjectSource packed = ReadProjectSource(source, "demo");
    if (!packed.errors.empty()) {
        return "source error at line " + std::to_string(packed.errors.front().line) + ": " +
               packed.errors.front().text;
    }
    std::istringstream in = InputOf(CMvpWriter().ProjectFile(packed.file).Bytes());
    CSerReaderBinary reader(in);
    try {
        database.SerRead(reader);
    } catch (const CWhatError& e) {
        return e.what();
    }
    return "";
}

constexpr const char* kNoOptions = " O=ProjectOptions: ProjectOptions[TestAllLiterals=0]";

}  // namespace

TEST(ProjectSourceTest, EverySectionKindAndAttributeReadsBack)
{
    SRecordedParsers parsers;
    struct SCase {
        const char* source;
        const char* dump;  // after "N=demo V=1.7.5 "
    };
    const SCase cases[] = {
        // A token: definition, action after "---" (a second "---" is action text).
        {"[token Num comment=\"digits\" params=\"int base\" returns=\"int\" options=\"3\"]\n"
         "[0-9]+\n---\n{= out << xState; =}\n---\n",
         "T[Num(text=\"[0-9]+\" csqu=\"{= out << xState; =}\\n---\" params=\"int base\" "
         "returns=\"int\" comment=\"digits\" options=0x3)] P[] E[]"},
        // A token without action; one with an action only.
        {"[token A]\n\"a\"\n[token B]\n---\n{= x(); =}\n",
         "T[A(text=\"\\\"a\\\"\") B(csqu=\"{= x(); =}\")] P[] E[]"},
        // A production: blank lines around the body dropped, CR LF after reading,
        // local options with escaped ignore characters and an inclusion.
        {"[production Expr params=\"int depth\" returns=\"str\" options=\"0x41\" "
         "ignore=\" \\t\\r\\n\" inclusion=\"Comment\" comment=\"sums\"]\n"
         "\n  \nTerm\n{ \"+\" Term }\n\n",
         "T[] P[Expr(text=\"Term\\r\\n{ \\\"+\\\" Term }\" params=\"int depth\" returns=\"str\" "
         "comment=\"sums\" options=0x41 ignore=\" \\t\\r\\n\" inclusion=\"Comment\")] E[]"},
        // Header-like body lines stay text; "#" lines are text outside [options].
        {"[production S]\n[ sign ] Num\n[Sign]\n# not a comment\n[token T]\n[0-9]+\n[a-z]\n",
         "T[T(text=\"[0-9]+\\n[a-z]\")] P[S(text=\"[ sign ] Num\\r\\n[Sign]\\r\\n# not a "
         "comment\")] E[]"},
        // Script elements: the kind sets option bits 1 and 2 on top of the word given.
        {"[function add params=\"int a, int b\" returns=\"int\" options=\"8\"]\nreturn a + b;\n"
         "[variable count returns=\"int\" options=\"0x12\"]\n0\n"
         "[table jumps returns=\"func\" comment=\"dispatch\"]\n{ add }\n",
         "T[] P[] E[add(text=\"return a + b;\" params=\"int a, int b\" returns=\"int\" "
         "options=0x8) count(text=\"0\" returns=\"int\" options=0x12) jumps(text=\"{ add }\" "
         "returns=\"func\" comment=\"dispatch\" options=0x6)]"},
        // The largest option word; an attribute's escapes and a kept backslash.
        {"[token W options=\"4294967295\" comment=\"a \\\"q\\\" \\\\ \\d\"]\nw\n",
         "T[W(text=\"w\" comment=\"a \\\"q\\\" \\\\ \\\\d\" options=0xffffffff)] P[] E[]"},
        // CR LF source lines become LF; bytes of any code page pass unchanged.
        {"# caf\xE9 comment\r\n[token Caf\xC3\xA9 comment=\"\xE4\"]\r\ncaf\xE9\r\n\xC3\xA9\r\n",
         "T[Caf\xC3\xA9(text=\"caf\xE9\\n\xC3\xA9\" comment=\"\xE4\")] P[] E[]"},
        // An empty source is an empty project.
        {"", "T[] P[] E[]"},
    };
    for (const SCase& c : cases) {
        CMVApplData database("");
        ASSERT_EQ(PackAndRead(c.source, database), "") << c.source;
        EXPECT_EQ(Dump(database), std::string("N=demo V=1.7.5 ") + c.dump + kNoOptions) << c.source;
    }
}

TEST(ProjectSourceTest, OptionLinesReadBackAsProjectOptions)
{
    SRecordedParsers parsers;
    const char* source =
        "# before the first header\n"
        "\n"
        "[options]\n"
        "# a comment\n"
        "  # an indented comment\n"
        "IgnoreChars = \" \\t\\r\\n\"\n"
        "  Startrule   =   Expr  \n"
        "DOMRootLabel = a = b\n"
        "DOMDocTypeName =\n"
        "VersionNotes = \"say \\\"hi\\\" \\\\ \\x\"\n"
        "TestAllLiterals = 1\n"
        "\n"
        "[production Expr]\n"
        "Num\n";
    CMVApplData database("");
    ASSERT_EQ(PackAndRead(source, database), "");
    EXPECT_EQ(Dump(database),
              "N=demo V=1.7.5 T[] P[Expr(text=\"Num\")] E[] O=ProjectOptions: ProjectOptions["
              "DOMDocTypeName= DOMRootLabel=a = b IgnoreChars= \\t\\r\\n Startrule=Expr "
              "TestAllLiterals=1 VersionNotes=say \\\"hi\\\" \\\\ \\\\x]");
    // The typed getters see the quoted blanks.
    EXPECT_EQ(database.GetProjectOptions()->GetAsString("ProjectOptions", "IgnoreChars"),
              " \t\r\n");
}

TEST(ProjectSourceTest, MapsAreInByteOrderOfTheNames)
{
    const SProjectSource packed = ReadProjectSource(
        "[token b]\nb\n[token B]\nB\n[token _a]\na\n[production z]\nz\n[production Y]\nY\n"
        "[variable v]\n0\n[function V]\n0\n[options]\nStartrule = z\nStartSuccNullableWarning = 0\n",
        "p");
    ASSERT_TRUE(packed.errors.empty());
    auto keys = [](const auto& entries) {
        std::string all;
        for (const auto& e : entries) all += e.key + " ";
        return all;
    };
    EXPECT_EQ(keys(packed.file.tokens), "B _a b ");
    EXPECT_EQ(keys(packed.file.productions), "Y z ");
    EXPECT_EQ(keys(packed.file.elements), "V v ");
    EXPECT_EQ(keys(packed.file.options.front().options), "StartSuccNullableWarning Startrule ");
}

TEST(ProjectSourceTest, PacksByteForByteAsTheWritersElementHelpers)
{
    const SProjectSource packed = ReadProjectSource(
        "[options]\nStartrule = Sum\nIgnoreChars = \" \\t\"\n"
        "[token Num]\n[0-9]+\n"
        "[token Plus comment=\"the operator\"]\n\"+\"\n---\n{= n++; =}\n"
        "[production Sum params=\"int n\" options=\"1\" ignore=\" \"]\nNum\n{ Plus Num }\n"
        "[function twice params=\"int x\" returns=\"int\"]\nreturn 2 * x;\n"
        "[variable total returns=\"int\"]\n0\n",
        "calc");
    ASSERT_TRUE(packed.errors.empty());

    SElementFields num{"Num", "", "[0-9]+", "", "", "", 0};
    SElementFields plus{"Plus", "the operator", "\"+\"", "{= n++; =}", "", "", 0};
    SHeadFields sum{{"Sum", "", "Num\n{ Plus Num }", "", "int n", "", 1}, " ", ""};
    SElementFields twice{"twice", "", "return 2 * x;", "", "int x", "int", 0};
    SElementFields total{"total", "", "0", "", "", "int", 2};
    CMvpWriter expected;
    expected.Header("calc", SVersionRecord::Of(1, 7, 5))
        .Int(0)
        .ElementMap("CToken", {{"Num", num, 2}, {"Plus", plus, 2}})
        .HeadMap({{"Sum", sum, 3}})
        .ElementMap("CElementScript", {{"total", total, 2}, {"twice", twice, 2}})
        .ElementMap("CTestScript", {})
        .ProjectOptions(
            expected.NewId(),
            {{"ProjectOptions", {{"IgnoreChars", " \t", ""}, {"Startrule", "Sum", ""}}}});
    EXPECT_EQ(CMvpWriter().ProjectFile(packed.file).Bytes(), expected.Bytes());
}

TEST(ProjectSourceTest, TenThousandProductionsPackAndReadBack)
{
    SRecordedParsers parsers;
    constexpr int kCount = 10000;
    std::string source = "[options]\nStartrule = P0\n";
    for (int i = 0; i < kCount; ++i) {
        source += "[production P" + std::to_string(i) + "]\n";
        source += i + 1 < kCount ? "\"x\" P" + std::to_string(i + 1) + "\n| EPS\n" : "EOF\n";
    }
    CMVApplData database("");
    ASSERT_EQ(PackAndRead(source, database), "");
    int count = 0;
    for (auto it = database.GetProductionsBegin(); it != database.GetProductionsEnd(); ++it)
        ++count;
    EXPECT_EQ(count, kCount);
    ASSERT_NE(database.FindProduction("P4711"), nullptr);
    EXPECT_EQ(database.FindProduction("P4711")->GetText(), "\"x\" P4712\r\n| EPS");
    EXPECT_EQ(database.FindProduction("P9999")->GetText(), "EOF");
}

namespace {

// Each stored element records where its texts begin: the header, the first
// line of the text after dropped blank lines, and a token's action; a
// section that is not stored records nothing.
TEST(ProjectSourceTest, EachStoredElementRecordsWhereItsTextsBegin)
{
    const std::string source =
        "[options]\nStartrule = p\n"                  // 1-2
        "[token A]\n\n\na\n---\n\nout << 1;\n"        // 3-9
        "[production p]\nA\n"                         // 10-11
        "[function f]\n"                              // 12: empty body
        "[variable v returns=\"int\"]\n  \nv = 1;\n"  // 13-15
        "[table t]\nbody\n"                           // 16-17
        "[token A]\nb\n";                             // 18-19: a name twice, not stored
    const SProjectSource read = ReadProjectSource(source, "places");
    std::vector<std::string> places;
    for (const SSourcePlace& p : read.places) {
        places.push_back(p.kind + " " + p.name + " " + std::to_string(p.headerLine) + " " +
                         std::to_string(p.textLine) + " " + std::to_string(p.actionLine));
    }
    EXPECT_EQ(places, (std::vector<std::string>{"token A 3 6 9", "production p 10 11 0",
                                                "function f 12 0 0", "variable v 13 15 0",
                                                "table t 16 17 0"}));
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 18);
}

}  // namespace

// A number is stored in its plain decimal form whatever its spelling, so
// the engine reads what the source meant; OpSystem as the switch it is. The
// ignore characters are stored so that the engine's own escape reading gives
// them back: a backslash twice.
TEST(ProjectSourceTest, OptionValuesAreStoredAsTheEngineReadsThem)
{
    struct SCase {
        const char* line;
        const char* key;
        std::string stored;
    };
    const SCase cases[] = {
        {"MaxLAStackSize = 00000000000000000000001", "MaxLAStackSize", "1"},
        {"MaxLAStackSize = +7", "MaxLAStackSize", "7"},
        {"CaseSensitive = \"00\"", "CaseSensitive", "0"},
        {"OpSystem = 5", "OpSystem", "1"},
        {"OpSystem = -0", "OpSystem", "0"},
        {"IgnoreChars = \"\\\\\"", "IgnoreChars", "\\\\"},
        {"IgnoreChars = a\\tb\\\\", "IgnoreChars", "a\tb\\\\"},
        {"IgnoreChars = \"x\\\"\"", "IgnoreChars", "x\""},
        {"UseIgnoreRegex = 1\nIgnoreChars = \"[ \\\\\\\\]*\"", "IgnoreChars", "[ \\\\]*"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        const SProjectSource source =
            ReadProjectSource(std::string("[options]\n") + c.line + "\n", "p");
        ASSERT_TRUE(source.errors.empty()) << source.errors.front().text;
        std::string stored = "(none)";
        for (const SOptionFields& option : source.file.options.front().options)
            if (option.key == c.key) stored = option.text;
        EXPECT_EQ(stored, c.stored);
    }
}

#include "runtime/scanautomaton.h"

#include <gtest/gtest.h>

#include <locale>
#include <random>
#include <string>
#include <vector>

#include "runtime/tests/random_text.h"
#include "tests/support/scan_compare.h"

using namespace morva;
using morva_test::CScannerPair;
using morva_test::RandomText;
using morva_test::SScanConfig;

namespace {

SAutomatonSource PatternSource(const std::string& pattern, uint32_t flags = kDefaultSyntaxFlags)
{
    SAutomatonSource source;
    source.pattern = pattern;
    source.flags = flags;
    return source;
}

// "<length>/<alternative>" of the longest pattern match at the input's start, or "-".
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): pattern then input, as a scan reads
std::string Longest(const std::string& pattern, const std::string& input)
{
    const auto automaton = CMV_ScanAutomaton::Obtain(PatternSource(pattern));
    if (!automaton) return "unsupported";
    CMV_ScanAutomaton::SResult found;
    automaton->Scan(input.data(), input.data() + input.size(), false, found);
    if (found.patternLength < 0) return "-";
    return std::to_string(found.patternLength) + "/" + std::to_string(found.alternative);
}

const std::string kJsonPattern =
    "\\A((-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?)|"
    "(\"([^\"\\\\\\x00-\\x1f]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*\"))";
const std::string kJsonAlphabet = "{}[]:, \n\t\"\\/bfnrtu0123456789aAeE-+.truefalsnl\x01\xc3";

std::vector<std::pair<std::string, int32_t>> Literals(const std::vector<std::string>& texts,
                                                      int32_t first)
{
    std::vector<std::pair<std::string, int32_t>> literals;
    literals.reserve(texts.size());
    for (const std::string& text : texts) literals.emplace_back(text, first++);
    return literals;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): from then to, both included
std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> numbers;
    for (int32_t n = from; n <= to; ++n) numbers.push_back(n);
    return numbers;
}

struct SCorpusRow {
    const char* name;
    SScanConfig config;
    std::string alphabet;
    bool patternByAutomaton;  // the pattern is expected to be read by the automaton
};

std::vector<SCorpusRow> Corpus()
{
    const auto cLiterals =
        Literals({"if", "else", "while", "return", "int", "(",  ")", "{",  "}",  ";",   "=",
                  "==", "+",    "++",    "+=",     "-",   "->", "<", "<=", "<<", "iff", "i"},
                 10);
    std::vector<SCorpusRow> rows;
    rows.push_back({"table fixture",
                    {"\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))", {{2, 13}, {4, 14}}},
                    "{}ab_1,9 x",
                    true});
    rows.push_back({"longer alternative written second",
                    {"\\A((if)|([a-z]+))", {{2, 7}, {3, 10}}},
                    "ifab (",
                    true});
    rows.push_back({"tie: first written",
                    {"\\A(([a-z]+)|(if)|([a-z]{2}))", {{2, 10}, {3, 7}, {4, 11}}},
                    "ifab ",
                    true});
    rows.push_back({"pairs listed out of order",
                    {"\\A(([a-z]+)|([0-9]+)|([a-z0-9]+))", {{4, 12}, {3, 11}, {2, 10}}},
                    "az09 ",
                    true});
    {
        SScanConfig json{kJsonPattern, {{2, 20}, {6, 21}}};
        json.literals = Literals({"{", "}", "[", "]", ":", ",", "true", "false", "null"}, 10);
        json.admissible = Range(10, 18);
        json.ignoreChars = " \t\r\n";
        rows.push_back({"JSON", json, kJsonAlphabet, true});
        json.ignoreChars.clear();
        json.ignorePattern = "\\A([ \\t\\r\\n]+)";
        rows.push_back({"JSON, ignore by pattern", json, kJsonAlphabet, true});
    }
    {
        SScanConfig c{
            "\\A(([[:alpha:]_]\\w*)|(\\d+(\\.\\d*)?([eE][-+]?\\d+)?)|(\"([^\"\\\\\\n]|\\\\.)*\")|('([^'\\\\\\n]|\\\\.)'))",
            {{2, 30}, {3, 31}, {6, 32}, {8, 33}}};
        c.literals = cLiterals;
        c.admissible = Range(10, 31);
        c.separated = true;
        c.ignorePattern = "\\A(([[:space:]]+)|(//[^\\n]*)|(/\\*([^*]|\\*+[^*/])*\\*+/))+";
        const std::string alphabet = "ifelswhrtun_x09.eE+-'\"\\ \n/*(){};=<>";
        rows.push_back({"C-like, whole word", c, alphabet, true});
        c.separated = false;
        rows.push_back({"C-like, no whole word", c, alphabet, true});
        c.admissible = {10, 13, 19, 20, 22, 23, 31};
        rows.push_back({"C-like, few admissible literals", c, alphabet, true});
        c.testAllLiterals = true;
        c.separated = true;
        rows.push_back({"C-like, all literals", c, alphabet, true});
    }
    {
        SScanConfig icase{"\\A((begin)|([a-z_][a-z0-9_]*)|(\\d+))", {{2, 10}, {3, 11}, {4, 12}}};
        icase.literals = Literals({"BEGIN", "End", "end", "x"}, 20);
        icase.admissible = Range(20, 23);
        icase.ignoreCase = true;
        icase.separated = true;
        icase.ignoreChars = " ";
        rows.push_back({"ignore case", icase, "bEgInNdxX_09 ", true});
    }
    rows.push_back({"classes",
                    {"\\A(([[:upper:]][[:lower:]]*)|([^[:space:]]+)|(\\s+)|(\\x41+)|([\\]\\-]+))",
                     {{2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}}},
                    "aBc 9\tA]-\xe9",
                    true});
    rows.push_back({"nested groups, decided by the wrapper",
                    {"\\A((a|ab)(c|bcd)(d*))", {{1, 10}}},
                    "abcd",
                    true});
    rows.push_back({"nested groups, decided by Boost",
                    {"\\A(((a|ab)(c|bcd)(d*))|(x))", {{3, 10}, {2, 11}, {7, 12}}},
                    "abcdx",
                    true});
    rows.push_back({"empty alternatives", {"\\A((x*)|(y))", {{2, 10}, {3, 11}}}, "xyz", true});
    rows.push_back({"nested stars", {"\\A((a*)*|(b))", {{1, 10}}}, "ab", true});
    rows.push_back({"an alternative without a token", {"\\A((a+)|(b+))", {{2, 10}}}, "ab ", true});
    rows.push_back({"strings with escapes",
                    {"\\A((\"([^\"\\\\]|\\\\.)*\")|('[^']*'))", {{2, 10}, {5, 11}}},
                    "\"'\\ab\n",
                    true});
    rows.push_back({"repeat bounds",
                    {"\\A((x{2,4})|(x+y?)|(y{3}))", {{2, 10}, {3, 11}, {4, 12}}},
                    "xxyy",
                    true});
    {
        SScanConfig overlap{"\\A(([a-z]+)|([a-z]+\\()|(<=?))", {{2, 10}, {3, 11}, {4, 12}}};
        overlap.literals = Literals({"if", "iff", "if(", "<", "<=", "<<"}, 20);
        overlap.admissible = {20, 22, 23, 25};
        rows.push_back({"overlapping literals and patterns", overlap, "if(<=a ", true});
        overlap.separated = true;
        rows.push_back({"overlapping, whole word", overlap, "if(<=a ", true});
    }
    {
        SScanConfig literalsOnly;
        literalsOnly.literals = Literals({"a", "ab", "abc", "b", "ba", "_", "a_"}, 10);
        literalsOnly.testAllLiterals = true;
        literalsOnly.separated = true;
        rows.push_back({"literals only", literalsOnly, "abc_ ", false});
    }
    rows.push_back(
        {"word boundary", {"\\A((\\<if\\>)|([a-z]+))", {{2, 10}, {3, 11}}}, "ifx ", true});
    rows.push_back({"assertions at the ends of alternatives",
                    {"\\A((if\\>)|(\\bthen\\b)|([a-z]+\\z)|(x$)|(^y)|([a-z]+)|(-\\z))",
                     {{2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}}},
                    "ifthenxy\n\r\f -_",
                    true});
    rows.push_back({"the end of input as an alternative",
                    {"\\A((\\z)|([a-z]+))", {{2, 1}, {3, 10}}},
                    "ab ",
                    true});
    {
        SScanConfig keywords{"\\A((begin\\>)|(end\\>)|([a-z]+))", {{2, 10}, {3, 11}, {4, 12}}};
        keywords.literals = Literals({"be", "end", ";"}, 20);
        keywords.admissible = Range(20, 22);
        keywords.separated = true;
        keywords.ignoreChars = " ";
        rows.push_back({"keywords whole words beside literals", keywords, "beginend; x", true});
    }
    {
        // Literals that their first byte decides ("-", ","), beside one that a
        // pattern runs on from ("]"), one that a longer literal does ("["),
        // and one the whole-word test decides ("a").
        SScanConfig punctuation{"\\A((-)|(\\]+)|([a-z]+))", {{2, 10}, {3, 11}, {4, 12}}};
        punctuation.literals = Literals({"-", "]", ",", "a", "[", "[["}, 20);
        punctuation.admissible = Range(20, 25);
        punctuation.separated = true;
        punctuation.ignoreChars = " ";
        rows.push_back({"one-byte literals beside patterns", punctuation, "-],a[ b", true});
        punctuation.separated = false;
        rows.push_back({"one-byte literals, no whole word", punctuation, "-],a[ b", true});
    }
    // Outside what the automaton models: the pattern stays with Boost.
    rows.push_back(
        {"unparenthesised alternation", {"\\A(a)|(b)", {{1, 10}, {2, 11}}}, "ab", false});
    rows.push_back({"not anchored", {"((a)|(b))", {{2, 10}, {3, 11}}}, "ab ", false});
    {
        SScanConfig overCap{"\\A(((a|b)*a(a|b){15})|(b))", {{2, 10}, {5, 11}}};
        overCap.literals = Literals({"ab", "ba"}, 20);
        overCap.testAllLiterals = true;
        rows.push_back({"over the state limit", overCap, "ab", false});
    }
    return rows;
}

}  // namespace

TEST(ScanAutomatonTest, LongestMatchWithTheFirstWrittenAlternativeOnTies)
{
    struct Row {
        const char* pattern;
        const char* input;
        const char* expected;
    } rows[] = {
        {"\\A((if)|([a-z]+))", "ifdef", "5/1"},
        {"\\A(([a-z]+)|(if))", "if", "2/0"},
        {"\\A((if)|([a-z]+))", "if", "2/0"},
        {"\\A((x*)|(y))", "z", "0/0"},
        {"\\A((x*)|(y))", "y", "1/1"},
        {"\\A((a|ab)(c|bcd)(d*))", "abcd", "4/0"},
        {"\\A(ab*?c)", "abbbcx", "5/0"},
        {"\\A((\\d{2,3})|(\\d))", "12345", "3/0"},
        {"\\A(([a-z]+))", "9", "-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Longest(row.pattern, row.input), row.expected) << row.pattern;
}

TEST(ScanAutomatonTest, PatternsBeyondItsSyntaxAreRefused)
{
    const char* const refused[] = {
        "\\A(a\\Bb)",   "\\A(a\\<)",    "\\A(\\>a)",    "\\A(a\\Z)", "\\A(.\\b)",  "\\A(a++)",
        "\\A(\\Qa\\E)", "\\A([[.a.]])", "\\A([[=a=]])", "\\A(\\R)",  "(a)",        "\\Aa|b",
        "\\A(\\X)",     "\\A(\\G)",     "\\A(a{2000})", "\\A(\\r$)", "\\A(a*\\>)", "\\A(a\\b*)",
    };
    for (const char* pattern : refused)
        EXPECT_EQ(CMV_ScanAutomaton::Obtain(PatternSource(pattern)), nullptr) << pattern;
    const char* const accepted[] = {
        "\\A([[:alpha:]_]\\w*)",
        "\\A(\\x41\\x{42}\\cA\\t)",
        "\\A([]a-]|[^]b])",
        "\\A(.+?)",
        "\\A(a{2}{3})",
        "\\A(\\.\\*\\\\)",
        // Assertions at an alternative's ends, where the bytes around decide them.
        "\\A(\\bif)",
        "\\A(a$)",
        "\\A(^a)",
        "\\A(a\\z)",
        "\\A(\\<a)",
        "\\A((\\z)|(a))",
    };
    for (const char* pattern : accepted)
        EXPECT_NE(CMV_ScanAutomaton::Obtain(PatternSource(pattern)), nullptr) << pattern;
}

TEST(ScanAutomatonTest, IdenticalSourcesShareOneAutomaton)
{
    const auto first = CMV_ScanAutomaton::Obtain(PatternSource("\\A(([a-z]+)|([0-9]+))"));
    const auto second = CMV_ScanAutomaton::Obtain(PatternSource("\\A(([a-z]+)|([0-9]+))"));
    const auto folded = CMV_ScanAutomaton::Obtain(
        PatternSource("\\A(([a-z]+)|([0-9]+))", kDefaultSyntaxFlags | kIcaseSyntaxFlag));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, folded);

    SScanConfig config{"\\A(([a-z]+)|([0-9]+))", {{2, 10}, {3, 11}}};
    CScannerPair one(config);
    CScannerPair other(config);
    ASSERT_TRUE(one.Automaton().AutomatonReadsPattern());
    ASSERT_TRUE(other.Automaton().AutomatonReadsPattern());
    EXPECT_FALSE(one.Boost().AutomatonReadsTokens());
    EXPECT_EQ(one.Observe(one.Automaton(), "abc1", 0), other.Observe(other.Automaton(), "abc1", 0));
}

// An atom's bytes, once probed, serve every later automaton of the process,
// but only under the same syntax flags: a class probed without case folding
// must still fold in a pattern that ignores case, and the other way round.
TEST(ScanAutomatonTest, AtomsProbedBeforeKeepTheirCaseFoldingApart)
{
    const uint32_t folding = kDefaultSyntaxFlags | kIcaseSyntaxFlag;
    struct Row {
        const char* pattern;
        uint32_t flags;
        const char* input;
        const char* expected;
    } rows[] = {
        {"\\A([k-m]x)", kDefaultSyntaxFlags, "Lx", "-"}, {"\\A([k-m]y)", folding, "Ly", "2/0"},
        {"\\A([k-m]z)", kDefaultSyntaxFlags, "Lz", "-"}, {"\\A([p-r]x)", folding, "Qx", "2/0"},
        {"\\A([p-r]y)", kDefaultSyntaxFlags, "Qy", "-"}, {"\\A([p-r]z)", folding, "QZ", "2/0"},
    };
    for (const Row& row : rows) {
        SAutomatonSource source = PatternSource(row.pattern, row.flags);
        const auto automaton = CMV_ScanAutomaton::Obtain(source);
        ASSERT_NE(automaton, nullptr) << row.pattern;
        CMV_ScanAutomaton::SResult found;
        automaton->Scan(row.input, row.input + 2, false, found);
        const std::string result =
            found.patternLength < 0
                ? "-"
                : std::to_string(found.patternLength) + "/" + std::to_string(found.alternative);
        EXPECT_EQ(result, row.expected) << row.pattern << " on " << row.input;
    }
}

// An atom's bytes are those Boost matches when the atom is compiled alone
// and matched against each byte value on its own; atoms whose bytes lie in
// many runs, in one run, at both ends, and under case folding.
TEST(ScanAutomatonTest, ProbedAtomsTakeTheBytesBoostMatchesOneByOne)
{
    const uint32_t folding = kDefaultSyntaxFlags | kIcaseSyntaxFlag;
    const struct {
        const char* atom;
        uint32_t flags;
    } cases[] = {
        {"[^\"\\\\\\x01-\\x1e]", kDefaultSyntaxFlags},
        {"[\"\\\\/bfnrt]", kDefaultSyntaxFlags},
        {"[0-9a-fA-F]", kDefaultSyntaxFlags},
        {"[^q]", kDefaultSyntaxFlags},
        {"[\\x00\\xff]", kDefaultSyntaxFlags},
        {".", kDefaultSyntaxFlags},
        {"\\W", kDefaultSyntaxFlags},
        {"\\s", kDefaultSyntaxFlags},
        {"[[:punct:]]", kDefaultSyntaxFlags},
        {"[g-k]", folding},
        {"[^G-K]", folding},
        {"\\x{7f}", kDefaultSyntaxFlags},
        {"]", kDefaultSyntaxFlags},
    };
    for (const auto& c : cases) {
        const boost::regex alone(c.atom,
                                 static_cast<boost::regex_constants::syntax_option_type>(c.flags));
        ByteSet expected;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            if (boost::regex_match(&byte, &byte + 1, alone))
                expected.set(static_cast<std::size_t>(b));
        }
        CMV_AtomProbe probe(c.flags);
        EXPECT_EQ(probe.Probe(c.atom), expected) << c.atom;
    }
}

// The atoms read without Boost (plain characters, escaped punctuation and
// bracket expressions of those, "\xHH" bytes and ranges) take exactly the
// bytes Boost matches with the atom alone; every atom whose meaning a
// locale, a flag or Boost's own reading could change is left to Boost.
TEST(ScanAutomatonTest, PlainAtomsTakeTheBytesBoostMatchesWithoutBoost)
{
    const uint32_t folding = kDefaultSyntaxFlags | kIcaseSyntaxFlag;
    const struct {
        const char* atom;
        uint32_t flags;
        bool plain;
    } cases[] = {
        {"a", kDefaultSyntaxFlags, true},
        {"-", kDefaultSyntaxFlags, true},
        {"\"", kDefaultSyntaxFlags, true},
        {"]", kDefaultSyntaxFlags, false},
        {"\\.", kDefaultSyntaxFlags, true},
        {"\\\\", kDefaultSyntaxFlags, true},
        {"\\/", kDefaultSyntaxFlags, true},
        {"[\"]", kDefaultSyntaxFlags, true},
        {"[.]", kDefaultSyntaxFlags, true},
        {"[eE]", kDefaultSyntaxFlags, true},
        {"[+-]", kDefaultSyntaxFlags, true},
        {"[-+]", kDefaultSyntaxFlags, true},
        {"[a-c-]", kDefaultSyntaxFlags, true},
        {"[!--]", kDefaultSyntaxFlags, true},
        {"[a\\-z]", kDefaultSyntaxFlags, true},
        {"[a^]", kDefaultSyntaxFlags, true},
        {"[(){}|*+?$.]", kDefaultSyntaxFlags, true},
        {"[0-9a-fA-F]", kDefaultSyntaxFlags, true},
        {"[1-9]", kDefaultSyntaxFlags, true},
        {"[\"\\\\/bfnrt]", kDefaultSyntaxFlags, true},
        {"[^\"\\\\\\x00-\\x1f]", kDefaultSyntaxFlags, true},
        {"[^\"\\\\\\r\\n]", kDefaultSyntaxFlags, false},
        {"[^q]", kDefaultSyntaxFlags, true},
        {"[^\\]\\[]", kDefaultSyntaxFlags, true},
        {"[\\x00-\\x7f]", kDefaultSyntaxFlags, true},
        {"[\\x00\\xff]", kDefaultSyntaxFlags, false},
        {"[\\x80-\\xff]", kDefaultSyntaxFlags, false},
        {"\\x41", kDefaultSyntaxFlags, false},
        {".", kDefaultSyntaxFlags, false},
        {"\\d", kDefaultSyntaxFlags, false},
        {"\\<", kDefaultSyntaxFlags, false},
        {"[\\d]", kDefaultSyntaxFlags, false},
        {"[[:alpha:]_]", kDefaultSyntaxFlags, false},
        {"[]a]", kDefaultSyntaxFlags, false},
        {"[a-c-e]", kDefaultSyntaxFlags, false},
        {"[--a]", kDefaultSyntaxFlags, false},
        {"a", folding, false},
        {"[g-k]", folding, false},
    };
    for (const auto& c : cases) {
        ByteSet plain;
        ASSERT_EQ(CMV_AtomProbe::PlainAtomBytes(c.atom, c.flags, plain), c.plain) << c.atom;
        if (!c.plain) continue;  // some of these do not compile alone
        const boost::regex alone(c.atom,
                                 static_cast<boost::regex_constants::syntax_option_type>(c.flags));
        ByteSet expected;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            if (boost::regex_match(&byte, &byte + 1, alone))
                expected.set(static_cast<std::size_t>(b));
        }
        EXPECT_EQ(plain, expected) << c.atom;
        CMV_AtomProbe probe(c.flags);
        EXPECT_EQ(probe.Probe(c.atom), expected) << c.atom;
    }
}

// A plain atom is read without the process's registry of probed atoms, and
// goes into it only while the registry keeps plain atoms: the generator of
// the build's tables lists every atom the registry holds.
TEST(ScanAutomatonTest, PlainAtomsEnterTheRegistryOnlyWhileItKeepsThem)
{
    CMV_ProbedAtoms& probed = CMV_ProbedAtoms::Instance();
    const auto held = [&](const std::string& atom) {
        const auto all = probed.All();
        const auto found =
            all.find(CMV_ProbedAtoms::Key(kDefaultSyntaxFlags, std::locale().name(), atom));
        return found == all.end() ? std::string("-") : found->second.to_string();
    };
    ByteSet expected;
    for (int b = '#'; b <= '%'; ++b) expected.set(static_cast<std::size_t>(b));
    expected.set('~');

    CMV_AtomProbe first(kDefaultSyntaxFlags);
    EXPECT_EQ(first.Probe("[#-%~]"), expected);
    EXPECT_EQ(held("[#-%~]"), "-");

    probed.KeepPlainAtoms(true);
    CMV_AtomProbe second(kDefaultSyntaxFlags);
    EXPECT_EQ(second.Probe("[~#-%]"), expected);
    probed.KeepPlainAtoms(false);
    EXPECT_EQ(held("[~#-%]"), expected.to_string());
}

TEST(ScanAutomatonTest, StateLimitIsNamedAndHeld)
{
    // (a|b)*a(a|b){n} needs 2^(n+1) states: 15 is over the limit, 10 is not.
    static_assert(kMaxAutomatonStates < (1 << 16) && kMaxAutomatonStates > (1 << 11));
    EXPECT_EQ(CMV_ScanAutomaton::Obtain(PatternSource("\\A((a|b)*a(a|b){15})")), nullptr);
    const auto small = CMV_ScanAutomaton::Obtain(PatternSource("\\A((a|b)*a(a|b){10})"));
    ASSERT_NE(small, nullptr);
    EXPECT_LE(small->States(), kMaxAutomatonStates);
}

// A deterministic state is its set of Thompson states: bytes that lead to
// an equal set (other moves, other paths to the same closure, a loop back
// to where the scan began) lead to one state, counted with the dead state.
TEST(ScanAutomatonTest, EqualSetsOfThompsonStatesAreOneState)
{
    struct Row {
        const char* pattern;
        int32_t states;
    } rows[] = {
        {"\\A(a*)", 2},           // every "a" loops back to the start
        {"\\A((ab)*)", 3},        // after "ab" the start again
        {"\\A(x(a|b))", 4},       // two moves, one closure after either
        {"\\A([ab]*c)", 3},       // one class for "a" and "b"
        {"\\A((ab)|(ac))", 5},    // one state after "a", one accept per alternative
        {"\\A((xa*)|(ya*))", 4},  // two loops on "a" stay apart
        {"\\A(a(bc)*d)", 5},      // after "a" and after each "bc" alike
    };
    for (const Row& row : rows) {
        const auto automaton = CMV_ScanAutomaton::Obtain(PatternSource(row.pattern));
        ASSERT_NE(automaton, nullptr) << row.pattern;
        EXPECT_EQ(automaton->States(), row.states) << row.pattern;
    }
}

// For every scanner of the corpus and every position of a random text, the
// automaton and Boost give the same token, length, kind, record, group and
// sub-expression texts, alone and against a match already held.
TEST(ScanAutomatonTest, AgreesWithBoostAtEveryPosition)
{
    std::mt19937 random(20261214);
    const morva::EMatchKind heldKinds[] = {EMatchKind::Literal, EMatchKind::Regex,
                                           EMatchKind::Skip};
    for (const SCorpusRow& row : Corpus()) {
        SCOPED_TRACE(row.name);
        const CScannerPair pair(row.config);
        EXPECT_EQ(pair.Automaton().AutomatonReadsPattern(), row.patternByAutomaton);
        EXPECT_EQ(pair.Automaton().AutomatonReadsIgnored(), !row.config.ignorePattern.empty());
        const std::string input = RandomText(random, row.alphabet, 400);
        int32_t mismatches = 0;
        for (std::size_t at = 0; at <= input.size() && mismatches < 3; ++at) {
            const std::string byAutomaton = pair.Observe(pair.Automaton(), input, at);
            const std::string byBoost = pair.Observe(pair.Boost(), input, at);
            // Where Boost gives up the automaton's answer stands (see below).
            if (byBoost.find("message: error in") != std::string::npos) continue;
            if (byAutomaton != byBoost) ++mismatches;
            EXPECT_EQ(byAutomaton, byBoost) << "at " << at << ": " << input.substr(at, 20);
            EXPECT_EQ(pair.GroupsAgainstLibrary(pair.Automaton(), input, at), "")
                << "at " << at << ": " << input.substr(at, 20);
            EXPECT_EQ(pair.GroupsAgainstLibrary(pair.Boost(), input, at), "")
                << "at " << at << ": " << input.substr(at, 20);
            const EMatchKind held = heldKinds[at % 3];
            const auto heldLength = static_cast<int32_t>(random() % 5);
            EXPECT_EQ(pair.Observe(pair.Automaton(), input, at, held, heldLength),
                      pair.Observe(pair.Boost(), input, at, held, heldLength))
                << "held at " << at << ": " << input.substr(at, 20);
        }
    }
}

// Boost gives up on some patterns ("complexity exceeded"); the automaton
// answers them. The token stands; its sub-expressions, which only Boost can
// give, raise the runtime's message when asked for.
TEST(ScanAutomatonTest, AnswersWhereBoostGivesUp)
{
    SScanConfig config{"\\A(((a|aa|aaa)*)c|(a+))", {{2, 10}, {4, 11}}};
    const CScannerPair pair(config);
    ASSERT_TRUE(pair.Automaton().AutomatonReadsPattern());
    const std::string input(60, 'a');
    EXPECT_EQ(pair.Observe(pair.Boost(), input, 0).substr(0, 36),
              " message: error in regex scanner: Th");

    CScannerPair::Match match;
    match.Reset(input.data());
    int32_t inclusion = -1;
    CMV_LocalScanner<char>* ignoreCursor = nullptr;
    CScannerPair::Scanner::TriedSet tried;
    ASSERT_TRUE(pair.Automaton().Scan(match, input.data(), input.data() + input.size(), inclusion,
                                      EMatchKind::None, ignoreCursor, nullptr, tried));
    EXPECT_EQ(match.m_kind, EMatchKind::Regex);
    EXPECT_EQ(match.m_length, 60);
    EXPECT_EQ(match.m_symbol->id, 11);
    EXPECT_EQ(match.m_group, 4);
    try {
        match.SubMatches();
        FAIL() << "the sub-matches were expected to be beyond Boost";
    } catch (const CMV_RegexFailure<char>& failure) {
        EXPECT_EQ(failure.Where(), input.data());
        EXPECT_EQ(std::string(failure.GetText()).rfind("error in regex scanner: ", 0), 0u)
            << failure.GetText();
    }
}

// A part changed after the first scan, or a token admitted later, is read anew.
TEST(ScanAutomatonTest, PartsChangedAfterAScanAreReadAnew)
{
    SScanConfig config{"\\A(([a-z]+))", {{2, 10}}};
    config.literals = {{"ab", 20}};
    config.admissible = {20};
    CScannerPair pair(config);
    const std::string input = "abc";
    const auto token = [&] {
        const std::string seen = pair.Observe(pair.Automaton(), input, 0);
        return seen.substr(0, seen.find(" s-1"));
    };
    EXPECT_EQ(token(), "found @0 kind2 len3 T10 g2");
    pair.LiteralPart()->AddLiteral("abc", pair.Record(22));
    EXPECT_EQ(token(), "found @0 kind2 len3 T10 g2");  // not admissible yet
    pair.Automaton().AddToken(22);
    EXPECT_EQ(token(), "found @0 kind1 len3 T22 g0");
}

// A change to another scanner's part makes a scanner look at its own parts
// again: they are as they were, so are its tokens; a later change of one of
// its own parts is still seen.
TEST(ScanAutomatonTest, ChangesToOtherScannersPartsLeaveTokensAsTheyWere)
{
    SScanConfig config{"\\A(([a-z]+))", {{2, 10}}};
    config.literals = {{"ab", 20}};
    config.admissible = {20, 22};
    CScannerPair pair(config);
    CScannerPair other(config);
    const std::string input = "abc";
    const auto token = [&](CScannerPair& of) {
        const std::string seen = of.Observe(of.Automaton(), input, 0);
        return seen.substr(0, seen.find(" s-1"));
    };
    EXPECT_EQ(token(pair), "found @0 kind2 len3 T10 g2");
    EXPECT_EQ(token(other), "found @0 kind2 len3 T10 g2");
    other.LiteralPart()->AddLiteral("abc", other.Record(22));
    EXPECT_EQ(token(pair), "found @0 kind2 len3 T10 g2");
    EXPECT_TRUE(pair.Automaton().AutomatonReadsPattern());
    EXPECT_EQ(token(other), "found @0 kind1 len3 T22 g0");
    pair.LiteralPart()->AddLiteral("abc", pair.Record(22));
    EXPECT_EQ(token(pair), "found @0 kind1 len3 T22 g0");
}

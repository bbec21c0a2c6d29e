// The notations pass white space and comments with a hand-written reader of
// their ignore pattern, and find the stop texts inside code blocks with a
// hand-written finder: each must pass, or find, exactly what a search with
// its pattern does, from every position of every text, and a rule read with
// them must give the same graph, messages and positions as one read by the
// searches.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "notation/codesectionparser.h"
#include "notation/edittextparser.h"
#include "notation/productionparser.h"
#include "notation/tokenparser.h"
#include "notation/tests/rule_fixture.h"
#include "runtime/ignorescanner.h"
#include "runtime/match.h"
#include "runtime/regexscanner.h"

namespace {

using morva::CCodeSectionParser;
using morva::CMV_IgnoreScanner;

constexpr const char* kPattern = "\\A(" KIV_CODE_IGNORE ")";

// The same ignore part twice: one searching with the pattern, one reading by hand.
struct SIgnoreParts {
    SIgnoreParts()
    {
        search.SetRegex(kPattern);
        reader.SetRegex(kPattern);
        reader.SetReader(&CCodeSectionParser::PassIgnorable);
    }
    CMV_IgnoreScanner<char> search;
    CMV_IgnoreScanner<char> reader;
};

// How many bytes of `text` the part passes from `at`.
std::size_t Passed(CMV_IgnoreScanner<char>& part, const std::string& text, std::size_t at)
{
    morva::CMV_Match<char> match;
    match.m_begin = text.data() + at;
    part.Scan(match, text.data() + text.size(), false);
    return static_cast<std::size_t>(match.m_begin - (text.data() + at));
}

struct SCase {
    const char* name;
    std::string text;
    std::size_t passed;  // from the text's start
};

TEST(CodeIgnoreReader, PassesWhatTheSearchPassesFromEveryPosition)
{
    const SCase cases[] = {
        {"nothing", "", 0},
        {"a word", "x ", 0},
        {"every blank", " \t\r\n\v\fx", 6},
        {"a line comment to its line end", "// c\nx", 5},
        {"a line comment to the text's end", "// c", 4},
        {"a line comment before CR LF", "// c\r\nx", 6},
        {"a line comment that ends at a carriage return", "// c\rx", 5},
        {"a block comment", "/* a */x", 7},
        {"stars and slashes inside a block", "/* a * / ** */x", 14},
        {"the shortest block", "/**/x", 4},
        {"a block closed by its own opening star is none", "/*/x", 0},
        {"an open block", "/* open", 0},
        {"blanks before an open block", "  /* open", 2},
        {"a block ends at its first closing", "/* a */ b */", 8},
        {"a lone slash", "/x", 0},
        {"a slash at the end", " /", 1},
        {"braces are read, not passed", "}} x", 0},
        {"blanks before braces", " \n}}", 2},
        {"a string is read, not passed", "\"a\" x", 0},
        {"comments of both kinds in a row", "/* a */ // b\n\t/**/{{", 18},
        // A form feed ends a line for "$": the line comment may stop in
        // front of it, so that a block comment behind it runs on past the
        // line end; the longest way wins.
        {"a block behind a form feed in a line comment", "//\f/* a\n b */x", 13},
        {"a form feed in a line comment with text behind", "// a\f b\nx", 8},
        {"form feeds in a row", "//\f\f//\f/*\n*/x", 12},
    };
    SIgnoreParts parts;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Passed(parts.reader, c.text, 0), c.passed);
        for (std::size_t at = 0; at <= c.text.size(); ++at)
            EXPECT_EQ(Passed(parts.reader, c.text, at), Passed(parts.search, c.text, at))
                << "from " << at;
    }
}

// Texts made of the pieces the pattern turns on, many of them: every one is
// passed as the search passes it.
TEST(CodeIgnoreReader, PassesWhatTheSearchPassesOverMadeUpTexts)
{
    const char* const pieces[] = {" ",  "\t", "\n", "\r",   "\f", "\v", "/",  "*",   "a",
                                  "/*", "*/", "//", "\r\n", "\"", "}}", "{{", "\x85"};
    std::mt19937 random(68);
    SIgnoreParts parts;
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const unsigned length = random() % 12;
        for (unsigned i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(Passed(parts.reader, text, 0), Passed(parts.search, text, 0))
            << "text \"" << text << "\"";
    }
}

// What a skip part's scan from `at` leaves: whether it found a stop text,
// the match's length, group, token and skip number, and every sub-match.
std::string SkipScan(morva::CMV_SkipScanner<char>& part, const std::string& text, std::size_t at)
{
    morva::CMV_Match<char> match;
    match.m_begin = text.data() + at;
    std::ostringstream out;
    const char* const base = text.data();
    const bool found = part.Scan(match, text.data() + text.size(), false);
    out << found;
    if (!found) return out.str();
    out << " length " << match.m_length << " group " << match.m_group << " token "
        << (match.m_symbol ? match.m_symbol->id : -1) << " skip " << match.m_skipNo;
    const auto& subs = match.m_subMatches;
    out << " prefix " << (subs.prefix().first - base) << "-" << (subs.prefix().second - base);
    for (int i = 0; i < static_cast<int>(subs.size()); ++i) {
        out << " [" << i << "]";
        if (subs[i].matched) out << (subs[i].first - base) << "-" << (subs[i].second - base);
    }
    return out.str();
}

// The skip parts of a reader that find their stop texts by hand; the
// finder of each is taken away and put back around a scan by search.
struct SFinders {
    struct SPart {
        morva::CMV_SkipScanner<char>* part;
        morva::CMV_SkipScanner<char>::Finder finder;
        std::string fixed;
        int32_t groups;

        void Off() const { part->SetFinder(nullptr, ""); }
        void On() const { part->SetFinder(finder, fixed, groups); }
    };

    template <class Parser>
    explicit SFinders(Parser& parser)
    {
        for (int32_t i = 0; i < parser.SkipScannerCount(); ++i) {
            auto* part = parser.GetSkipScanner(i);
            if (part->HasFinder())
                parts.push_back({part, part->GetFinder(), std::string(part->FixedTexts()),
                                 part->FinderGroups()});
        }
    }
    void Off()
    {
        for (const SPart& part : parts) part.Off();
    }
    void On()
    {
        for (const SPart& part : parts) part.On();
    }
    // The inner parts and the closing parts of the four kinds of block.
    static constexpr std::size_t kParts = 8;
    // Those of the code reader, which also finds the end of its plain text.
    static constexpr std::size_t kCodeParts = kParts + 1;
    std::vector<SPart> parts;
};

// The fixed texts, then 3000 random joins of up to nine pieces each.
template <class TText, std::size_t kTexts, std::size_t kPieces>
std::vector<std::string> WithRandomTexts(const TText (&texts)[kTexts],
                                         const char* const (&pieces)[kPieces])
{
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    std::mt19937 random(68);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const unsigned length = random() % 10;
        for (unsigned i = 0; i < length; ++i) text += pieces[random() % kPieces];
        all.push_back(text);
    }
    return all;
}

// The part scans every text from every position alike with its finder and
// with the search it stands in for.
void ExpectSameScans(const SFinders::SPart& part, const std::vector<std::string>& all)
{
    for (const std::string& text : all) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const std::string found = SkipScan(*part.part, text, at);
            part.Off();
            const std::string searched = SkipScan(*part.part, text, at);
            part.On();
            ASSERT_EQ(found, searched) << "text \"" << text << "\" from " << at;
        }
    }
}

TEST(CodeBlockFinder, FindsWhatTheSearchFindsFromEveryPosition)
{
    const std::string texts[] = {
        "",
        "out << 1; }}",
        "x/* }} */ }}",
        "a // }}\n }}",
        "s = \"}}\"; }}",
        "s = \"a\\\"b\" }}",
        "\"open }}",
        "\"line\nend\" }}",
        "{{ nested }}",
        "{- {= {_ =} -} _} }}",
        "//\f/* x\n */ }}",
        "/* open }}",
        "a}b}}",
        "\\\"x\"",
        // Stop texts whose groups the finder tells: runs of white space,
        // strings empty or not, every fixed text.
        "\"\" }}",
        "  \t\r\n\f  x }}",
        "\"a b\"\"c\" \"d\\\"e\" }}",
        "=}{-{={{{__}-}}}",
        // Strings with escapes behind other text, where the string is the
        // stop text found.
        "x\"a\\\"b\"}}",
        "x\"\\\\\"\"\\n\\t\" }}",
        "x\"\\\"\\\"\"=}",
        // Stop texts at the text's first and last bytes, behind long runs of
        // bytes that begin none, and first characters of fixed texts whose
        // second character does not follow (the last one cut by the end).
        "}}",
        "{_",
        "abcdefghijklmnop}}",
        "abcdefghijklmnop-}",
        "abcdefghij\"k\"",
        "abcdefghij/*k*/",
        "abcdefghij//k",
        "=x-x_x}x{x=",
        "x}",
        "x{",
        "x_",
        "x-",
        "x=",
        "\x80\xa0\xff}}\xa0",
        "a*/b}}",
    };
    const char* const pieces[] = {" ",  "\n", "\r", "\f", "/",  "*",  "a",  "/*", "*/",
                                  "//", "\"", "\\", "}}", "{{", "{-", "{=", "{_", "}",
                                  "{",  "_",  "=",  "-",  "-}", "=}", "_}"};
    const std::vector<std::string> all = WithRandomTexts(texts, pieces);
    morva::CProductionParser rules;
    morva::CEditTextParser code;
    SFinders ruleFinders(rules);
    SFinders codeFinders(code);
    ASSERT_EQ(ruleFinders.parts.size(), SFinders::kParts);
    ASSERT_EQ(codeFinders.parts.size(), SFinders::kCodeParts);
    for (SFinders* finders : {&ruleFinders, &codeFinders}) {
        for (const SFinders::SPart& part : finders->parts) {
            SCOPED_TRACE(part.fixed);
            ExpectSameScans(part, all);
        }
    }
}

// The token reader's plain text: every stop text (conjunctions closed by a
// line end or a comment line, macros, counters, line ends, comments, the
// end), near misses of each, and blanks of every kind around them.
TEST(TokenPlainFinder, FindsWhatTheSearchFindsFromEveryPosition)
{
    const std::string texts[] = {
        "",
        "[a-z]+{Digits}{1,3} \\ // c\nx",
        "a \\\nb \\ // x\r\nc",
        "a \\ \t \r\n \n x",
        "a \\  // no line end",
        "a \\ x\n",
        "a \\\r\nb \\ \r\n\r\n",
        "{_a1}{a b}{1,}{12}{123}{1,2,}{,1}{}",
        "a //b a//b\t\t//",
        "x \r \r\r\n",
        "{\xe9t\xe9}{a\xe9}",
    };
    const char* const pieces[] = {" ", "\t", "\n", "\r", "\f", "\\",  "/",  "//", "{",    "}",
                                  "a", "_",  "1",  ",",  "x",  "{a}", "{1", "{_", "\xe9", "\r\n"};
    const std::vector<std::string> all = WithRandomTexts(texts, pieces);
    morva::CTokenParser tokens;
    SFinders finders(tokens);
    ASSERT_EQ(finders.parts.size(), 1u);
    const SFinders::SPart& part = finders.parts.front();
    ExpectSameScans(part, all);
}

// Splitting definitions with the finder gives the pieces the search gives,
// and never compiles the plain text's pattern.
TEST(TokenPlainFinder, SplittingLeavesThePatternUncompiled)
{
    const char* const texts[] = {
        "[\"]([^\"\\\\\\x00-\\x1f]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*[\"]",
        "-?(0|[1-9][0-9]*)([.][0-9]+)?([eE][+-]?[0-9]+)?",
        "[a-z]+{Digits}{1,3} \\ // c\nx",
        "a \\\nb \\ // x\r\nc  // comment",
    };
    const auto split = [](const std::string& text, bool byHand) {
        morva::CTokenParser tokens;
        SFinders finders(tokens);
        if (!byHand) finders.Off();
        TokenPieces pieces;
        tokens.Parse(text.data(), text.data() + text.size(), pieces, nullptr);
        std::string out;
        for (const auto& [piece, kind] : pieces)
            out += "(" + piece + "," + std::to_string(kind) + ")";
        return std::make_pair(out, finders.parts.front().part->PatternCompiled());
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto [found, compiled] = split(text, true);
        const auto [searched, searchCompiled] = split(text, false);
        EXPECT_EQ(found, searched);
        EXPECT_TRUE(searchCompiled);
        EXPECT_FALSE(compiled);
    }
}

// The regex parts of a reader that read their tokens by hand.
template <class Parser>
std::vector<morva::CMV_RegexScanner<char>*> RegexReaders(Parser& parser)
{
    std::vector<morva::CMV_RegexScanner<char>*> parts;
    for (int32_t i = 0; i < parser.RegexScannerCount(); ++i)
        if (parser.GetRegexScanner(i)->HasReader()) parts.push_back(parser.GetRegexScanner(i));
    return parts;
}

// What a regex part's scan of `text` from `at` leaves, into an empty match
// (`held` 0) or into one that holds a literal of `held` bytes: whether it
// found a token, the match's length, kind, group and token, and every
// sub-match as the token reads them.
std::string RegexScan(morva::CMV_RegexScanner<char>& part, int32_t held, const std::string& text,
                      std::size_t at)
{
    morva::CMV_Match<char> match;
    match.Reset(text.data() + at);
    if (held > 0) {
        match.m_matched = true;
        match.m_length = held;
        match.m_kind = morva::EMatchKind::Literal;
    }
    std::ostringstream out;
    const char* const base = text.data();
    const bool found = part.Scan(match, text.data() + text.size(), false);
    out << found;
    if (!found) return out.str();
    out << " length " << match.m_length << " kind " << static_cast<int>(match.m_kind);
    if (match.m_kind != morva::EMatchKind::Regex) return out.str();
    out << " group " << match.m_group << " token " << (match.m_symbol ? match.m_symbol->id : -1);
    const auto& subs = match.SubMatches();
    out << " prefix " << (subs.prefix().first - base) << "-" << (subs.prefix().second - base)
        << " suffix " << (subs.suffix().first - base) << "-" << (subs.suffix().second - base);
    for (int i = 0; i < static_cast<int>(subs.size()); ++i) {
        out << " [" << i << "]";
        if (subs[i].matched) out << (subs[i].first - base) << "-" << (subs[i].second - base);
    }
    return out.str();
}

TEST(CodeRegexReader, ReadsWhatTheSearchReadsFromEveryPosition)
{
    const std::string texts[] = {
        "",
        "  \t\r\n\f x",
        "\"\" \"a b\"\"c\"",
        "\"a\\\"b\\\\\" \"\\n\"",
        "\"open",
        "\"line\nend\"",
        "{_ {__ {",
        "x /* c */ y // d\n z",
        "//\f/* x\n */",
        "a\\\"x\"",
    };
    const char* const pieces[] = {" ",  "\n", "\r", "\t", "\f", "/", "*",  "a",    "/*", "*/",
                                  "//", "\"", "\\", "{_", "{",  "_", "}}", "\\\"", "\\n"};
    const std::vector<std::string> all = WithRandomTexts(texts, pieces);
    morva::CProductionParser rules;
    morva::CEditTextParser code;
    const auto ruleParts = RegexReaders(rules);
    const auto codeParts = RegexReaders(code);
    ASSERT_EQ(ruleParts.size(), 1u);
    ASSERT_EQ(codeParts.size(), 1u);
    for (auto* part : {ruleParts[0], codeParts[0]}) {
        const auto reader = part->GetReader();
        const int32_t groups = part->ReaderGroups();
        for (const std::string& text : all) {
            for (std::size_t at = 0; at <= text.size(); ++at) {
                for (const int32_t held : {0, 1, 2}) {
                    const std::string read = RegexScan(*part, held, text, at);
                    part->SetReader(nullptr, 0);
                    const std::string searched = RegexScan(*part, held, text, at);
                    part->SetReader(reader, groups);
                    ASSERT_EQ(read, searched)
                        << "text \"" << text << "\" from " << at << " holding " << held;
                }
            }
        }
    }
}

// Code whose stop texts and tokens the finders and the regex reader divide
// by themselves (brackets, white space, strings) is read without compiling
// the patterns of the parts that found them; a text only Boost divides (a
// comment) compiles its part's pattern, and the reading is the same either
// way.
TEST(CodeBlockFinder, CodeTheFindersDivideLeavesTheirPatternsUncompiled)
{
    struct SRow {
        const char* text;
        bool compiles;  // whether a finder part's pattern is compiled by the reading
    };
    const SRow rows[] = {
        {"A{{x = \"s\";  y}}B{-z-}C", false},
        {"A{_ \"}}\" _}B{=w\t=}", false},
        {"A{{out << \"a\\n\" << \"\\\"q\\\\\";}}B", false},
        {"A{{x /* }} */ y}}B", true},
    };
    // The pieces of the text as the code reader splits it, and whether it
    // compiled the pattern of a part that reads by hand.
    const auto read = [](const std::string& text, bool byHand) {
        morva::CEditTextParser code;
        SFinders finders(code);
        EXPECT_EQ(finders.parts.size(), SFinders::kCodeParts);
        const auto readers = RegexReaders(code);
        EXPECT_EQ(readers.size(), 1u);
        if (!byHand) {
            finders.Off();
            for (auto* part : readers) part->SetReader(nullptr, 0);
        }
        morva::TextPositions positions;
        std::string interpreted;
        std::vector<std::string> pieces;
        code.Parse(text.data(), text.data() + text.size(), positions, interpreted, pieces, nullptr);
        std::string split = interpreted;
        for (const std::string& piece : pieces) split += "[" + piece + "]";
        bool compiled = false;
        for (const SFinders::SPart& part : finders.parts)
            compiled = compiled || part.part->PatternCompiled();
        for (const auto* part : readers) compiled = compiled || part->PatternCompiled();
        return std::make_pair(split, compiled);
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.text);
        const auto [found, compiled] = read(row.text, true);
        const auto [searched, searchCompiled] = read(row.text, false);
        EXPECT_EQ(found, searched);
        EXPECT_TRUE(searchCompiled);
        EXPECT_EQ(compiled, row.compiles);
    }
}

// The rule reader with its ignore part read by hand, then by the search:
// the same graph, messages and positions.
class CodeIgnoreRules : public RuleParserTest {
protected:
    struct SRead {
        SRuleOutcome outcome;
        std::vector<std::pair<int32_t, int32_t>> positions;  // of the messages, and the thrown one
    };

    SRead Read(const std::string& text)
    {
        SRead read;
        morva::CMV_ParseStatePlugin<char> plugin;
        try {
            m_parser.Parse(text.data(), text.data() + text.size(), &plugin);
            read.outcome.graph = DumpGraph(Head("S")->GetFirstChild());
        } catch (const morva::CMV_Message& message) {
            read.outcome.thrown = std::to_string(message.m_code) + ": " + message.GetText();
            read.positions.emplace_back(message.GetStartPos(), message.GetEndPos());
        }
        for (const morva::CMV_Message* m = plugin.MessagesBegin(); m != plugin.MessagesEnd(); ++m) {
            read.outcome.messages.push_back(std::to_string(m->m_code) + " " + m->GetText());
            read.positions.emplace_back(m->GetStartPos(), m->GetEndPos());
        }
        return read;
    }

    // S without the graph a parse gave it, ready for the next parse.
    void Restart()
    {
        TearDown();
        m_store.Init(Head("S"), nullptr);
        m_store.Register(Head("S"));
        m_parser.SetCoData(&m_store);
        m_parser.SetProduction(Head("S"));
    }
};

TEST_F(CodeIgnoreRules, ARuleReadsAsTheSearchReadsIt)
{
    const char* const rules[] = {
        "a /* one */ b // two\n c EOF",
        "a\f//\f/* x\n */ b EOF",
        "a {{ out << 1; /* }} */ }} // end\n EOF",
        "a /* open b EOF",
        "a // c\r\n ) b EOF",
        "( a | b ) /**/ * \t\v c ? EOF",
        "a {= int x; // }}\n =} b EOF",
        "a {{ x }} {{ y }} ]",
        "a {{ s = \"}}\"; // }}\n }} b EOF",
        "a {- x {{ y }} -} EOF",
        "a {{ \"open }} b EOF",
        "a {_ int x; /* _} */ _} b EOF",
        "\n\n  /* lead */ a b c ; EOF",
    };
    auto* ignore = m_parser.GetIgnoreScanner(0);
    ASSERT_NE(ignore, nullptr);
    ASSERT_TRUE(ignore->HasReader());
    SFinders finders(m_parser);
    ASSERT_EQ(finders.parts.size(), SFinders::kParts);
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        ignore->SetRegex(kPattern);  // the searches alone
        finders.Off();
        const SRead searched = Read(rule);
        Restart();
        ignore->SetReader(&CCodeSectionParser::PassIgnorable);
        finders.On();
        const SRead read = Read(rule);
        Restart();
        EXPECT_EQ(read.outcome.graph, searched.outcome.graph);
        EXPECT_EQ(read.outcome.messages, searched.outcome.messages);
        EXPECT_EQ(read.outcome.thrown, searched.outcome.thrown);
        EXPECT_EQ(read.positions, searched.positions);
    }
}

}  // namespace

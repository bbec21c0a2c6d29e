// The notations pass white space and comments with a hand-written reader of
// their ignore pattern: it must pass exactly what a search with that
// pattern passes, from every position of every text, and a rule read with
// it must give the same graph, messages and positions as one read by the
// search.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "notation/codesectionparser.h"
#include "notation/tests/rule_fixture.h"
#include "runtime/ignorescanner.h"
#include "runtime/match.h"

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
        "\n\n  /* lead */ a b c ; EOF",
    };
    auto* ignore = m_parser.GetIgnoreScanner(0);
    ASSERT_NE(ignore, nullptr);
    ASSERT_TRUE(ignore->HasReader());
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        ignore->SetRegex(kPattern);  // the search alone
        const SRead searched = Read(rule);
        Restart();
        ignore->SetReader(&CCodeSectionParser::PassIgnorable);
        const SRead read = Read(rule);
        Restart();
        EXPECT_EQ(read.outcome.graph, searched.outcome.graph);
        EXPECT_EQ(read.outcome.messages, searched.outcome.messages);
        EXPECT_EQ(read.outcome.thrown, searched.outcome.thrown);
        EXPECT_EQ(read.positions, searched.positions);
    }
}

}  // namespace

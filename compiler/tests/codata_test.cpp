/*
 * Checks how the compile store numbers, files and finds tokens, nodes and rules, and what survives
 * when it is initialised again or cleared. Most tests start from a store initialised without a
 * start rule, so numbers 1 to 6 are taken and the first token a test adds gets 7. The expected
 * numbers depend on the order of the calls inside a test, so moving or adding a declaration shifts
 * those after it. Tokens, graph nodes, heads and nonterminals count separately, which is why equal
 * numbers turn up for different kinds of object.
 */
#include "compiler/codata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/tests/store_fixture.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_rep.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "project/memberfunction.h"
#include "project/mvtokenerror.h"
#include "project/token.h"
#include "project/tokenliteral.h"

namespace {

// Adds the Init call that StoreFixture leaves out. The null start rule makes the store create its
// dummy rule, and with it the current sub-data record that most store calls need.
class CoDataTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_store.Init(nullptr, &m_state);
    }
};

std::string Names(const CCoData& store)
{
    // A blank follows the last name too, so expected strings must end with one.
    std::string names;
    for (CToken* token : store.Tokens()) names += token->GetName() + " ";
    return names;
}

TEST_F(CoDataTest, InitMakesTheSpecialTokensAndTheDummyStartRule)
{
    EXPECT_EQ(m_store.GetMainStartRulename(), "d_u_m_m_y");
    CProduction_LINK* dummy = m_store.FindRepositoryLink("d_u_m_m_y");
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetText(), "EOF");
    EXPECT_EQ(m_store.GetMainStartRule(), dummy);
    EXPECT_EQ(m_store.GetActualSubData(), m_store.GetMainSubData());
    EXPECT_EQ(Names(m_store), "EOF EPS ANY EXIT_OK EXIT_ERR BREAK ");
    for (int32_t n = 1; n <= 6; ++n) EXPECT_EQ(m_store.TokenAt(n)->GetSym(), n);
    EXPECT_EQ(m_store.TokenAt(1)->GetRegexText(), "\\z");
    EXPECT_FALSE(m_store.TokenAt(1)->IsLiteral());
    EXPECT_EQ(m_store.GetNextTokenNo(), 7);
    EXPECT_EQ(DumpBSet(m_store.GetAllTokensSet()), "{1 2 3 4 5 6}");
    EXPECT_EQ(DumpBSet(m_store.GetAllLiteralSet()), "{}");
    EXPECT_EQ(DumpBSet(m_store.GetAllRegexSet()), "{}");
    EXPECT_EQ(DumpBSet(m_store.GetAllDynamicSet()), "{}");
    std::vector<CProduction_T*> terminals(m_store.TermVals().begin(), m_store.TermVals().end());
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_EQ(terminals[0]->GetSym(), 1);
    EXPECT_EQ(terminals[0]->GetName(), "EOF");
    EXPECT_EQ(terminals[0]->GetGenName(), "EOF");
    // The sub-data record must list the same node objects as the store, since the vectors compare
    // pointers and not names.
    std::vector<CProduction_T*> recorded(m_store.GetMainSubData()->TermVals().begin(),
                                         m_store.GetMainSubData()->TermVals().end());
    EXPECT_EQ(recorded, terminals);
    auto states = m_store.LexicalStates();
    ASSERT_TRUE(states.Step());
    EXPECT_EQ(states.Current()->first, "d_u_m_m_y");
    EXPECT_EQ(states.Current()->second, std::make_pair(dummy, 0));
    EXPECT_FALSE(states.Step());
}

// Initialising a second time, now with a real head, takes that head as the start rule and leaves
// no dummy rule behind. The last check shows that rule names are looked up with regard to letter
// case.
TEST_F(CoDataTest, ProjectProductionOfTheDummyNameWins)
{
    CProduction_LINK* s = Head("S");
    m_store.Init(s, &m_state);
    EXPECT_EQ(m_store.GetMainStartRulename(), "S");
    EXPECT_EQ(m_store.FindRepositoryLink("d_u_m_m_y"), nullptr);
    EXPECT_EQ(m_store.FindRepositoryLink("S"), s);
    EXPECT_EQ(m_store.FindRepositoryLink("s"), nullptr);
}

// ID and NUM take 7 and 8, so the SKIP node gets 9 and the ANY node 10, and both build their names
// from that number. The two kinds stay apart all the same: FindSkip(10) finds nothing because 10
// belongs to the ANY node, and only the SKIP node carries its number as skipSym.
TEST_F(CoDataTest, TokensSkipAndAnyNodesDrawFromOneCounter)
{
    CProduction_LINK* s = Head("S");
    EXPECT_EQ(m_store.FindToken("ID")->GetSym(), 7);
    EXPECT_EQ(m_store.FindToken("NUM")->GetSym(), 8);
    auto* skip = m_store.Register(new CProduction_SKIP(0, s, "", ENodeKind::SKIP));
    m_store.Declare(skip);
    auto* any = m_store.Register(new CProduction_ANY(0, s, ""));
    m_store.Declare(any);
    EXPECT_EQ(skip->GetSym(), 9);
    EXPECT_EQ(skip->GetName(), "SKIP9");
    EXPECT_EQ(skip->GetAnalysisWords().skipSym, 9);
    EXPECT_EQ(any->GetAnalysisWords().skipSym, -1);
    EXPECT_EQ(any->GetSym(), 10);
    EXPECT_EQ(any->GetName(), "ANY10");
    EXPECT_EQ(m_store.TokenAt(9)->GetName(), "SKIP9");
    EXPECT_TRUE(m_store.TokenAt(10)->IsSkip());
    EXPECT_EQ(m_store.FindToken("SKIP9"), m_store.TokenAt(9));
    // Skip tokens join no set of the store.
    EXPECT_EQ(DumpBSet(m_store.GetAllTokensSet()), "{1 2 3 4 5 6 7 8}");
    EXPECT_EQ(m_store.FindSkip(9), skip);
    EXPECT_EQ(m_store.FindSkip(10), nullptr);
    std::vector<CProduction_ANY*> anys(m_store.AnyTokens().begin(), m_store.AnyTokens().end());
    EXPECT_EQ(anys, std::vector<CProduction_ANY*>{any});
}

// Graph nodes have a counter of their own that starts at 6, so OPT, the semantic node and REP get
// 6, 7 and 8. A node that already has a symbol keeps it, which gives the BREAK node the same 6 as
// OPT; a graph node's number alone therefore does not identify it. The terminal used as body is
// not listed among these nodes.
TEST_F(CoDataTest, GraphNodesNumberFromSixAndBreaksKeepTheirSymbol)
{
    CProduction_LINK* s = Head("S");
    CProduction* body = m_store.NewTermVal(0, s, m_store.FindToken("ID"));
    CProduction* opt = m_store.Register(new CProduction_OPT(body, 0, s));
    CProduction* sem = Sem(s);
    CProduction* rep = m_store.Register(new CProduction_REP(body, 0, s, ENodeKind::REP));
    auto* br = new CProduction_BR(0, s, "BREAK", false, false);
    // The symbol has to be set before registration, which would otherwise be free to draw a number
    // from the counter.
    br->SetSym(6);
    m_store.Register(br);
    EXPECT_EQ(opt->GetSym(), 6);
    EXPECT_EQ(sem->GetSym(), 7);
    EXPECT_EQ(rep->GetSym(), 8);
    EXPECT_EQ(br->GetSym(), 6);
    std::vector<CProduction*> nodes(m_store.GetMainSubData()->NodeVals().begin(),
                                    m_store.GetMainSubData()->NodeVals().end());
    EXPECT_EQ(nodes, (std::vector<CProduction*>{opt, sem, rep, br}));
}

// Registering A a second time neither renumbers it nor repeats it in the sub-data record, but the
// store's own list does gain another entry. Code that walks LinkVals can thus meet one head twice,
// while OwnLinkVals and LinksByNumber hold it once.
TEST_F(CoDataTest, HeadsNumberFromOneOnceAndAreListedAtEveryRegistration)
{
    CProduction_LINK* a = Head("A");
    CProduction_LINK* b = Head("B");
    m_store.Register(a);
    m_store.Register(b);
    m_store.Register(a);
    EXPECT_EQ(a->GetSym(), 1);
    EXPECT_EQ(b->GetSym(), 2);
    std::vector<CProduction_LINK*> listed(m_store.LinkVals().begin(), m_store.LinkVals().end());
    EXPECT_EQ(listed, (std::vector<CProduction_LINK*>{a, b, a}));
    std::vector<CProduction_LINK*> own(m_store.GetMainSubData()->OwnLinkVals().begin(),
                                       m_store.GetMainSubData()->OwnLinkVals().end());
    EXPECT_EQ(own, (std::vector<CProduction_LINK*>{a, b}));
    std::vector<std::pair<const int32_t, CProduction_LINK*>> byNumber(
        m_store.LinksByNumber().begin(), m_store.LinksByNumber().end());
    ASSERT_EQ(byNumber.size(), 2u);
    EXPECT_EQ(byNumber[0].second, a);
    EXPECT_EQ(byNumber[1].second, b);
    EXPECT_TRUE(m_store.IsLinkRegistered(a));
    EXPECT_FALSE(m_store.IsLinkRegistered(Head("C")));
}

// The 3 and 9 passed in do not become the numbers; those come from a counter that starts at 0, so
// 0 is a valid nonterminal number and a failed lookup has to be told by the null pointer.
TEST_F(CoDataTest, NonterminalsNumberFromZero)
{
    CProduction_NT* first = m_store.NewNTermVal(3, "A", Head("A"));
    CProduction_NT* second = m_store.NewNTermVal(9, "B", Head("B"));
    EXPECT_EQ(first->GetSym(), 0);
    EXPECT_EQ(second->GetSym(), 1);
    EXPECT_EQ(first->GetFirstChild(), Head("A"));
    EXPECT_EQ(m_store.GetNTermVal(0), first);
    EXPECT_EQ(m_store.GetNTermVal(1), second);
    EXPECT_EQ(m_store.GetNTermVal(5), nullptr);
    // The cast hands the node over as a plain CProduction, and registration as a graph node
    // refuses a nonterminal.
    EXPECT_EQ(ErrorOf([&] { m_store.Register(static_cast<CProduction*>(first)); }),
              "NT in GraphNodes");
}

TEST_F(CoDataTest, FindTokenCopiesAndFilesProjectTokensOnce)
{
    CToken* eof = m_store.FindToken("EOF");
    EXPECT_EQ(eof, m_store.TokenAt(1));
    // Looking EOF up enters it in the record's set of regular expressions. The store-wide set
    // still leaves it out, as the {7} below shows once ID has been added.
    EXPECT_EQ(DumpBSet(m_store.GetAllSubRegexsSet()), "{1}");

    CToken* id = m_store.FindToken("ID");
    // The store works on a copy, so changes made while compiling do not reach the project's token.
    // Later lookups return that same copy and use no further number.
    EXPECT_NE(id, m_project.FindToken("ID"));
    EXPECT_TRUE(id->IsParsed());
    EXPECT_EQ(m_store.FindToken("ID"), id);
    EXPECT_EQ(DumpBSet(m_store.GetAllRegexSet()), "{7}");
    EXPECT_EQ(DumpBSet(m_store.GetAllSubRegexsSet()), "{1 7}");

    CToken* keyword = m_store.FindToken("WHILE");
    EXPECT_NE(dynamic_cast<CTokenLiteral*>(keyword), nullptr);
    EXPECT_EQ(keyword->GetPureLiteral(), "while");
    EXPECT_EQ(DumpBSet(m_store.GetAllLiteralSet()), "{8}");
    EXPECT_EQ(DumpBSet(m_store.GetAllSubLiteralsSet()), "{8}");

    EXPECT_EQ(m_store.FindToken("NOSUCH"), nullptr);
    // The unknown name has used up no number: ID took 7, WHILE took 8, and 9 is still free.
    EXPECT_EQ(m_store.GetNextTokenNo(), 9);
    // EMPTY enters the table at 9 before the error is raised and stays there, but joins neither
    // the store's token set nor the record's. A caller that catches the error must expect an entry
    // in the table that no set mentions.
    EXPECT_THROW(m_store.FindToken("EMPTY"), CMVTokenError);
    EXPECT_EQ(m_store.TokenAt(9)->GetName(), "EMPTY");
    EXPECT_FALSE(m_store.GetAllTokensSet().Contains(9));
    EXPECT_FALSE(m_store.GetAllSubTokensSet().Contains(9));
}

// The dynamic flag decides the filing and not the class: although the object is a CTokenLiteral,
// number 7 goes to the dynamic sets and stays out of the literal set. The flag has to be set
// before ProcessNewToken, which reads it while filing.
TEST_F(CoDataTest, ProcessNewTokenFilesDynamicLiteralsApart)
{
    auto* dynamic = new CTokenLiteral(0, "D", "");
    dynamic->SetDynamic(true);
    ASSERT_TRUE(dynamic->GetDynamic());
    m_store.ProcessNewToken(dynamic, true);
    EXPECT_EQ(DumpBSet(m_store.GetAllDynamicSet()), "{7}");
    EXPECT_EQ(DumpBSet(m_store.GetAllLiteralSet()), "{}");
    EXPECT_EQ(DumpBSet(m_store.GetAllSubDynsSet()), "{7}");
    EXPECT_EQ(DumpBSet(m_store.GetAllSubTokensSet()), "{7}");
}

struct LiteralRow {
    const char* first;   // declared first; "_" starts a named literal
    const char* second;  // declared next
    bool caseSensitive;
    bool sameToken;    // the second yields the first's token
    const char* name;  // of the first's store token
    const char* text;  // its plain literal
};

void PrintTo(const LiteralRow& row, std::ostream* out)
{
    *out << row.first << " then " << row.second << (row.caseSensitive ? "" : " ignoring case");
}

class DeclareLiteralTest : public CoDataTest, public ::testing::WithParamInterface<LiteralRow> {
protected:
    // Picks the way of declaring from the first character, so one row can mix both spellings and
    // show that they lead to the same token.
    CToken* Declare(const std::string& text, bool caseSensitive)
    {
        return text[0] == '_' ? m_store.DeclareNamedLiteral(text, 0, caseSensitive)
                              : m_store.DeclareToken(text, 0, caseSensitive);
    }
};

// Both declarations run against the same fresh store, and the pointers tell whether the second
// made a new token. The name and plain text are those of the first token, so they also show that
// the second declaration has not altered it.
TEST_P(DeclareLiteralTest, OneLiteralTextHasOneToken)
{
    const LiteralRow& row = GetParam();
    CToken* first = Declare(row.first, row.caseSensitive);
    CToken* second = Declare(row.second, row.caseSensitive);
    EXPECT_EQ(first == second, row.sameToken);
    EXPECT_EQ(first->GetName(), row.name);
    EXPECT_EQ(first->GetPureLiteral(), row.text);
    EXPECT_TRUE(first->IsLiteral());
    EXPECT_TRUE(m_store.GetAllLiteralSet().Contains(first->GetSym()));
    EXPECT_TRUE(m_store.GetAllSubLiteralsSet().Contains(first->GetSym()));
    EXPECT_EQ(DumpBSet(m_store.GetAllRegexSet()), "{}");
}

// With case ignored, "Abc" and "aBC" share a token that keeps the first spelling; with case
// respected they are two. A text the project already names takes that name, as + becomes PLUS and
// while becomes WHILE. Quoted and underscore forms meet in either order, since both are compared
// by their plain text.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeclareLiteralTest,
    ::testing::Values(LiteralRow{"\"x\"", "\"x\"", true, true, "\"x\"", "x"},
                      LiteralRow{"\"Abc\"", "\"aBC\"", false, true, "\"Abc\"", "Abc"},
                      LiteralRow{"\"Abc\"", "\"aBC\"", true, false, "\"Abc\"", "Abc"},
                      LiteralRow{"\"a\\n\"", "\"a\\n\"", true, true, "\"a\\n\"", "a\n"},
                      LiteralRow{"\"+\"", "\"+\"", true, true, "PLUS", "+"},
                      LiteralRow{"_foo", "_foo", true, true, "_foo", "foo"},
                      LiteralRow{"_while", "_while", true, true, "WHILE", "while"},
                      LiteralRow{"\"while\"", "_while", true, true, "WHILE", "while"},
                      LiteralRow{"_foo", "\"foo\"", true, true, "_foo", "foo"}));

// Many literals in the table, some differing only in case: the text finds
// the first token of the table the comparison accepts, however the tokens
// came into the table and however many came after.
TEST_F(CoDataTest, UsedTokenToTextAmongManyDeclarations)
{
    std::vector<CToken*> keywords;
    keywords.reserve(300);
    for (int i = 0; i < 300; ++i)
        keywords.push_back(m_store.DeclareToken("\"Kw" + std::to_string(i) + "\"", 0, true));
    // Differs from entry 150 only in case and is declared after it, so the table holds two
    // candidates for any search that ignores case.
    CToken* lower150 = m_store.DeclareToken("\"kw150\"", 0, true);
    CToken* plus = m_store.FindToken("PLUS");  // a project literal copied into the table
    CToken* id = m_store.FindToken("ID");      // a pattern, never a literal text
    ASSERT_NE(lower150, keywords[150]);
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(id, nullptr);

    struct Row {
        const char* text;
        bool caseSensitive;
        CToken* expected;
    };
    // Ignoring case, "kw150" gives the entry declared first, even though the later token matches
    // it exactly. "Kw15" and "Kw1500" show that the whole text is compared and not a prefix. A
    // pattern's text and the empty text find nothing, whatever other tokens the table holds.
    const Row rows[] = {
        {"Kw150", true, keywords[150]},
        {"kw150", true, lower150},
        {"KW150", true, nullptr},
        {"KW150", false, keywords[150]},
        {"kw150", false, keywords[150]},
        {"kw0", false, keywords[0]},
        {"Kw299", true, keywords[299]},
        {"Kw300", false, nullptr},
        {"Kw15", true, keywords[15]},
        {"Kw1500", true, nullptr},
        {"+", true, plus},
        {"[a-z]+", true, nullptr},
        {"", true, nullptr},
        {"", false, nullptr},
    };
    // The same answers from the index made at the first question and from
    // the one made again after a finished compilation released it.
    for (const bool released : {false, true}) {
        // The first round runs on the index as it stands, the second after its release, so the
        // second must rebuild it from the token table alone and still prefer the earliest entry.
        if (released) m_store.ReleaseLookupIndexes();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.text) + (row.caseSensitive ? "" : " ignoring case") +
                         (released ? ", released" : ""));
            EXPECT_EQ(m_store.FindUsedTokenToText(row.text, row.caseSensitive), row.expected);
        }
        EXPECT_EQ(m_store.FindToken("PLUS"), plus);
    }
    // Asked once more after the table grew, the early answers stay.
    CToken* later = m_store.DeclareToken("\"KW150\"", 0, true);
    EXPECT_EQ(m_store.FindUsedTokenToText("KW150", true), later);
    EXPECT_EQ(m_store.FindUsedTokenToText("kW150", false), keywords[150]);
    EXPECT_EQ(m_store.DeclareToken("\"kW150\"", 0, false), keywords[150]);
}

// The search before Clear is needed to have an index built at all; without it the test could not
// show that old entries are dropped. After the new Init the same literal gets number 7 again, and
// a search that ignores case has to return the new token.
TEST_F(CoDataTest, UsedTokenToTextForgetsTheClearedTable)
{
    CToken* first = m_store.DeclareToken("\"abc\"", 0, true);
    ASSERT_EQ(m_store.FindUsedTokenToText("ABC", false), first);
    m_store.Clear(false);
    m_store.Init(nullptr, &m_state);
    EXPECT_EQ(m_store.FindUsedTokenToText("abc", true), nullptr);
    EXPECT_EQ(m_store.FindUsedTokenToText("ABC", false), nullptr);
    CToken* again = m_store.DeclareToken("\"abc\"", 0, true);
    EXPECT_EQ(again->GetSym(), 7);
    EXPECT_EQ(m_store.FindUsedTokenToText("ABC", false), again);
}

// An underscore name unknown to the project creates two objects: a project token with the text
// "foo", without the underscore, and a separate store token. GetTokensAdded turns true so that a
// caller can tell that the project has grown.
TEST_F(CoDataTest, NamedLiteralWithoutProjectTokenAddsOneToTheProject)
{
    EXPECT_FALSE(m_store.GetTokensAdded());
    CToken* foo = m_store.DeclareNamedLiteral("_foo", 0, true);
    EXPECT_TRUE(m_store.GetTokensAdded());
    EXPECT_NE(dynamic_cast<CTokenLiteral*>(foo), nullptr);
    CToken* entry = m_project.FindToken("_foo");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry, foo);
    EXPECT_EQ(entry->GetText(), "foo");
}

// The project gains an entry _while, yet the store's token is the one found as WHILE, because the
// texts are equal. Declaring it again returns that token, and the next free number 8 proves that
// only 7 was used.
TEST_F(CoDataTest, NamedLiteralOfAKeywordAddsACopyUnderItsName)
{
    CToken* first = m_store.DeclareNamedLiteral("_while", 0, true);
    CToken* entry = m_project.FindToken("_while");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(), "while");
    EXPECT_EQ(m_store.DeclareNamedLiteral("_while", 0, true), first);
    EXPECT_EQ(m_store.FindToken("WHILE"), first);
    EXPECT_EQ(m_store.GetNextTokenNo(), 8);
}

struct NameRow {
    // A std::string because one row has a NUL inside, which a plain C string would cut off before
    // the call.
    std::string text;
    const char* name;
};

// Letters and the underscore stay as they are, digits get a D in front, and characters without a
// name of their own become Asc and their decimal code. Byte 0xE9 must be read as unsigned to give
// Asc233, as a signed char would yield -23. Spelling stops at a NUL, so a, NUL, b gives just "a".
TEST(SymNameTest, SpellsEveryCharacter)
{
    const NameRow rows[] = {
        {"a+b", "aPlusb"},
        {"12", "D1D2"},
        {" ", "SP"},
        {"", ""},
        {"\xE9", "Asc233"},
        {"\x01", "Asc1"},
        {"\t\n\r", "HTLFCR"},
        {"_Zz", "_Zz"},
        {"{|}~`^", "LbraceBarRbraceTildeAccentUparrow"},
        {std::string("a\0b", 3), "a"},
        {"\x7f", "Asc127"},
    };
    for (const NameRow& row : rows) EXPECT_EQ(SymName(row.text), row.name) << row.text;
}

// The quotes, double or single, are removed before the characters are spelled out, and an unquoted
// name passes through. The terminal node takes its number from its token, hence 7 for the first
// one declared and 1 for EOF; the 4 passed in has no part in it.
TEST_F(CoDataTest, TermNamesLoseOnePairOfQuotes)
{
    EXPECT_EQ(m_store.GetTermName("\"<=\""), "LessEqual");
    EXPECT_EQ(m_store.GetTermName("'+'"), "Plus");
    EXPECT_EQ(m_store.GetTermName("ID"), "ID");
    CProduction_T* node = m_store.NewTermVal(4, Head("S"), m_store.DeclareToken("\"<=\"", 0, true));
    EXPECT_EQ(node->GetGenName(), "LessEqual");
    EXPECT_EQ(node->GetSym(), 7);
    EXPECT_EQ(m_store.NewEOF(0, Head("S"))->GetSym(), 1);
}

TEST_F(CoDataTest, TokenIndexOutsideTheTableIsAnInternalError)
{
    // Token numbers start at 1, so the highest valid index is one below the next free number. With
    // six special tokens the probes are 0, -1 and 7, just outside both ends.
    const auto size = static_cast<int32_t>(m_store.GetNextTokenNo() - 1);
    for (int32_t n : {0, -1, size + 1})
        EXPECT_EQ(ErrorOf([&] { m_store.TokenAt(n); }), "Internal error : Token index out of range")
            << n;
}

// Runs on StoreFixture directly, so Init has not been called and there is no current record. The
// calls must raise the error before they alter anything, which the head's number, still 0,
// confirms.
TEST_F(StoreFixture, ForwardingWithoutAnActualRecordChangesNothing)
{
    const std::string none = "Internal error : m_pActualSubData == NULL";
    CProduction_LINK* s = Head("S");
    EXPECT_EQ(ErrorOf([&] { m_store.Register(s); }), none);
    EXPECT_EQ(s->GetSym(), 0);
    EXPECT_EQ(ErrorOf([&] { m_store.IsLinkRegistered(s); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.NewNTermVal(0, "A", Head("A")); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.NewEOF(0, s); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.AnyTokens(); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.FindSkip(1); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.GetAllSubTokensSet(); }), none);
    EXPECT_EQ(ErrorOf([&] { m_store.AddSubDataToken(nullptr); }), none);
    // The failed Register does not take the node over, so the unique_ptr has to keep owning it.
    std::unique_ptr<CProduction_SEM> sem(new CProduction_SEM(0, s, ""));
    EXPECT_EQ(ErrorOf([&] { m_store.Register(sem.get()); }), none);
    EXPECT_EQ(m_store.GetMainStartRulename(), "");
    EXPECT_TRUE(m_store.TermVals().AtEnd());
}

// The steps build on one another. Type 7 selects nothing and only reports whether a record is
// current: true while the main one is, false once the unknown inclusion has set it to null. A
// failed selection thus loses the previous record, and kMain brings the main one back whatever
// name is given.
TEST_F(CoDataTest, SetActualSubDataSelectsByType)
{
    CCoSubData* main = m_store.GetMainSubData();
    EXPECT_TRUE(m_store.SetActualSubData("d_u_m_m_y", systype::kAny));
    EXPECT_EQ(m_store.GetActualSubData(), main);
    EXPECT_TRUE(m_store.SetActualSubData("whatever", 7));
    EXPECT_EQ(m_store.GetActualSubData(), main);
    EXPECT_FALSE(m_store.SetActualSubData("Unknown", systype::kInclusion));
    EXPECT_EQ(m_store.GetActualSubData(), nullptr);
    EXPECT_FALSE(m_store.SetActualSubData("whatever", 7));
    EXPECT_TRUE(m_store.SetActualSubData("ignored", systype::kMain));
    EXPECT_EQ(m_store.GetActualSubData(), main);
}

// The same project token gives a new object at each call, and lookup returns the earlier one. A
// fresh function has its text, parameters and return type, but no machine or code holder while it
// is unparsed.
TEST_F(CoDataTest, MemberFunctionsAreMadeFromTheTokenAndFoundFirstFirst)
{
    CToken* act = m_project.FindToken("ACT");
    CMemberFunction* first = m_store.DeclareMemberFunction(act);
    CMemberFunction* second = m_store.DeclareMemberFunction(act);
    EXPECT_NE(first, second);
    EXPECT_EQ(m_store.FindMemberFunction("ACT"), first);
    EXPECT_EQ(m_store.FindMemberFunction("act"), nullptr);
    EXPECT_EQ(first->GetName(), "ACT");
    EXPECT_EQ(first->GetText(), "return a;");
    EXPECT_EQ(first->GetParams(), "int a");
    EXPECT_EQ(first->CFunctionScript::GetReturntype(), "int");
    EXPECT_FALSE(first->IsParsed());
    EXPECT_EQ(first->GetMachine(), nullptr);
    EXPECT_EQ(first->GetCodeHolder(), nullptr);
}

// The second "b" is dropped and a rule may depend on itself. Byte order puts capitals first: B is
// 66, S is 83 and b is 98. A rule without entries must give equal begin and end iterators, so that
// loops over it do nothing.
TEST_F(CoDataTest, DependenciesAreSetsInByteOrder)
{
    m_store.AddDependency("S", "b");
    m_store.AddDependency("S", "B");
    m_store.AddDependency("S", "b");
    m_store.AddDependency("S", "S");
    std::vector<std::string> called(m_store.GetDependenciesBegin("S"),
                                    m_store.GetDependenciesEnd("S"));
    EXPECT_EQ(called, (std::vector<std::string>{"B", "S", "b"}));
    EXPECT_EQ(m_store.GetDependenciesBegin("T"), m_store.GetDependenciesEnd("T"));
}

TEST(FindNameTest, AcceptsTheExactNameOnly)
{
    CToken token(0, "Name");
    const CFOFindName wanted("Name");
    EXPECT_TRUE(wanted(&token));
    EXPECT_FALSE(CFOFindName("name")(&token));
    EXPECT_FALSE(CFOFindName("Nam")(&token));
    EXPECT_FALSE(wanted(static_cast<const CToken*>(nullptr)));
    // The null stands in front so that the search has to step over it to reach the match.
    std::vector<CToken*> tokens{nullptr, &token};
    EXPECT_EQ(FindT("Name", tokens), &token);
    EXPECT_EQ(FindT("Names", tokens), nullptr);
}

// ---- mended faults ----

TEST_F(CoDataTest, InitAgainStartsEveryCounterAfresh)
{
    // The calls up to the second Init move the token, head, graph node and nonterminal counters
    // and set the tokens-added flag; otherwise the checks after it would pass even if Init reset
    // nothing.
    CProduction_LINK* a = Head("A");
    m_store.FindToken("ID");
    m_store.Register(a);
    Sem(a);
    m_store.NewNTermVal(0, "B", Head("B"));
    m_store.DeclareNamedLiteral("_foo", 0, true);

    m_store.Init(Head("S"), &m_state);
    EXPECT_EQ(m_store.GetNextTokenNo(), 7);
    EXPECT_FALSE(m_store.GetTokensAdded());
    EXPECT_EQ(m_store.GetNTermVal(0), nullptr);
    EXPECT_TRUE(m_store.LinksByNumber().AtEnd());
    EXPECT_EQ(m_store.FindRepositoryLink("d_u_m_m_y"), nullptr);
    std::vector<CProduction_T*> terminals(m_store.TermVals().begin(), m_store.TermVals().end());
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_EQ(terminals[0]->GetName(), "EOF");

    // New objects must get the first number of their kind: 1 for a head, 6 for a graph node, 0 for
    // a nonterminal and 7 for a token.
    CProduction_LINK* b = Head("B");
    m_store.Register(b);
    EXPECT_EQ(b->GetSym(), 1);
    EXPECT_EQ(Sem(b)->GetSym(), 6);
    EXPECT_EQ(m_store.NewNTermVal(0, "C", Head("C"))->GetSym(), 0);
    EXPECT_EQ(m_store.FindToken("NUM")->GetSym(), 7);
}

// The store serves one plug-in at a time, so handing over the second also detaches the first from
// its own parse state. The pointer first is not to be used after that, and the test does not touch
// it again. ClearLocalScanner then detaches the second one from its state.
TEST_F(CoDataTest, SecondPlugInReplacesTheFirstOnEveryState)
{
    CCoData::ParseState other(nullptr, m_text, m_text);
    CMVParseStatePlugin* first = HandPlugin(&m_state);
    EXPECT_EQ(m_state.Plugin(), first);
    CMVParseStatePlugin* second = HandPlugin(&other, true);
    EXPECT_EQ(other.Plugin(), second);
    EXPECT_EQ(m_state.Plugin(), nullptr);
    EXPECT_TRUE(second->IgnoreCase());
    m_store.ParsePlugin();
    m_store.ClearLocalScanner();
    EXPECT_EQ(other.Plugin(), nullptr);
}

TEST_F(CoDataTest, ClearAllFreesWhatTheStoreHolds)
{
    // Puts in at least one object of the kinds the store keeps, so that clearing has something to
    // release in each of them.
    CProduction_LINK* s = Head("S");
    m_store.Register(s);
    m_store.NewTermVal(0, s, m_store.FindToken("ID"));
    Sem(s);
    m_store.NewNTermVal(0, "A", Head("A"));
    m_store.DeclareMemberFunction(m_project.FindToken("ACT"));
    HandPlugin(&m_state);
    m_store.Clear(true);
    // Leak checking at exit tells whether anything was handed away unowned.
    EXPECT_EQ(m_store.GetMainSubData(), nullptr);
    EXPECT_EQ(m_store.GetActualSubData(), nullptr);
    EXPECT_TRUE(m_store.Tokens().AtEnd());
    EXPECT_TRUE(m_store.TermVals().AtEnd());
    // With no current record left, this lookup answers null and does not raise the error that
    // other calls give in that state.
    EXPECT_EQ(m_store.GetNTermVal(0), nullptr);
    EXPECT_EQ(m_state.Plugin(), nullptr);
    EXPECT_EQ(m_store.FindMemberFunction("ACT"), nullptr);
}

}  // namespace

/*
 * Tests a sub-grammar record on its own: which token numbers and tokens it collects, how it lists
 * nodes and links, and who deletes the nodes it was given. A fixture builds a four-token table and
 * a fresh inclusion record for rule S over it. The tests then feed the record directly, or hang a
 * small rule graph under S and let the record gather the tokens used there. The record works on
 * pointers to the table and the nodes, so these are created before use and deleted after the
 * record is gone.
 */
#include "compiler/cosubdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/tests/store_fixture.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_nt.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "project/token.h"
#include "project/tokenliteral.h"
#include "project/tokenskip.h"

namespace {

// A record over a token table of its own: tokens 1 "lit" (literal),
// 2 "dyn" (dynamic literal), 3 "re" (pattern), 4 "SKIP4" (skip token).
class SubDataTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_tokens.push_back(new CTokenLiteral(1, "lit", "x"));
        auto* dynamic = new CTokenLiteral(2, "dyn", "");
        dynamic->SetDynamic(true);
        m_tokens.push_back(dynamic);
        m_tokens.push_back(new CToken(3, "re", "[a-z]+"));
        m_tokens.push_back(new CTokenSkip(4, "SKIP4"));
        // Token n sits at index n - 1, so the tests reach number 3 as m_tokens[2] and number 4 as
        // m_tokens[3].
        for (int32_t n = 1; n <= 4; ++n) m_tokens[n - 1]->SetSym(n);
        // The record receives the address of the table, so m_tokens has to stay in place for as
        // long as the record lives.
        m_record = std::make_unique<CCoSubData>(1, Head("S"), &m_tokens, systype::kInclusion);
    }
    void TearDown() override
    {
        // The record goes first, while the nodes and tokens it refers to still exist.
        m_record.reset();
        for (CProduction* node : m_owned) delete node;
        for (CToken* token : m_tokens) delete token;
    }

    // A terminal of token n, chained after `last` (null: first of S's body).
    CProduction_T* Terminal(int32_t n)
    {
        // The caller puts the node into a rule body with SetFirstChild or SetNextSibling; m_owned
        // only sees to its deletion.
        auto* node = new CProduction_T(0, Head("S"), "t", ENodeKind::T);
        node->SetSym(n);
        m_owned.push_back(node);
        return node;
    }

    std::vector<CToken*> m_tokens;
    std::vector<CProduction*> m_owned;  // terminal nodes: a record never owns them
    std::unique_ptr<CCoSubData> m_record;
};

// The set of all token numbers acts as the gate. AddTokenSym enters 1 there, so AddLiteralToken(1)
// finds it known and adds neither a literal number nor a token. Number 3 is new to AddRegexToken
// and enters the pattern set; the repeated call and AddDynamicSym(3) then change nothing.
TEST_F(SubDataTest, TokenSetsRefuseNumbersAlreadyKnown)
{
    m_record->AddTokenSym(1);
    m_record->AddLiteralToken(1, m_tokens[0]);
    m_record->AddRegexToken(3, m_tokens[2]);
    m_record->AddRegexToken(3, m_tokens[2]);
    m_record->AddDynamicSym(3);
    EXPECT_EQ(DumpBSet(m_record->GetAllSubTokensSet()), "{1 3}");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubLiteralsSet()), "{}");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubRegexsSet()), "{3}");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubDynsSet()), "{}");
    EXPECT_TRUE(m_record->LiteralTokens().empty());
    EXPECT_EQ(m_record->RegexTokens(), std::vector<CToken*>{m_tokens[2]});
}

// The graph is S = lit A and A = dyn SKIP4. Tokens 2 and 4 are reached only by following the call
// of A. The dynamic literal 2 counts as used but joins neither the literals nor the patterns, the
// skip token 4 is filed with the patterns, and token 3 stays out because no rule uses it.
TEST_F(SubDataTest, UsedTokenSetsComeFromTheStartRulesGraph)
{
    CProduction_LINK* s = Head("S");
    CProduction_LINK* a = Head("A");
    m_record->Register(s);
    CProduction_T* first = Terminal(1);
    s->SetFirstChild(first);
    CProduction_NT* call = m_record->NewNTermVal(0, "A", a);
    first->SetNextSibling(call);
    CProduction_T* second = Terminal(2);
    a->SetFirstChild(second);
    second->SetNextSibling(Terminal(4));
    m_record->CompUsedTokenSets();
    // A second run must not list a token twice; the vectors compared below would show a duplicate.
    m_record->CompUsedTokenSets();
    EXPECT_EQ(DumpBSet(m_record->GetAllSubTokensSet()), "{1 2 4}");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubLiteralsSet()), "{1}");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubRegexsSet()), "{4}");
    EXPECT_EQ(m_record->LiteralTokens(), std::vector<CToken*>{m_tokens[0]});
    EXPECT_EQ(m_record->RegexTokens(), std::vector<CToken*>{m_tokens[3]});
    // Both heads are reset while the terminals under them still exist; TearDown deletes those
    // afterwards.
    s->Reset(true);
    a->Reset(true);
}

TEST_F(SubDataTest, UnregisteredStartRuleIsAnInternalError)
{
    // Registering A does not help: the record looks for its own start name, S, and fails before it
    // enters any token number.
    m_record->Register(Head("A"));
    EXPECT_EQ(ErrorOf([&] { m_record->CompUsedTokenSets(); }),
              "Internal error : start rule not registered");
    EXPECT_EQ(DumpBSet(m_record->GetAllSubTokensSet()), "{}");
}

TEST_F(SubDataTest, NodesAndLinksAreListedAsRegistered)
{
    CProduction_LINK* s = Head("S");
    auto* nt = new CProduction_NT(0, s, "A");
    // The cast picks the Register overload for general nodes, which refuses a nonterminal. The
    // refused node stays with the test, hence the delete below.
    EXPECT_EQ(ErrorOf([&] { m_record->Register(static_cast<CProduction*>(nt)); }),
              "NT in GraphNodes");
    delete nt;
    auto* alt = new CProduction_ALT(0, s);
    EXPECT_EQ(m_record->Register(static_cast<CProduction*>(alt)), alt);
    EXPECT_EQ(std::vector<CProduction*>(m_record->NodeVals().begin(), m_record->NodeVals().end()),
              std::vector<CProduction*>{alt});

    m_record->Register(s);
    EXPECT_TRUE(m_record->IsLinkRegistered(s));
    m_record->Register(s);
    // Links are kept as a plain sequence, so registering S twice yields two entries.
    // RegisterByName, in contrast, answers false for a name it already has.
    EXPECT_EQ(std::distance(m_record->LinkVals().begin(), m_record->LinkVals().end()), 2);
    EXPECT_EQ(m_record->GetLinkVal("S"), s);
    // The lookup by name distinguishes upper and lower case.
    EXPECT_EQ(m_record->GetLinkVal("s"), nullptr);

    EXPECT_TRUE(m_record->RegisterByName(Head("A")));
    EXPECT_FALSE(m_record->RegisterByName(Head("A")));
    auto named = m_record->LookAheadLinks();
    ASSERT_TRUE(named.Step());
    EXPECT_EQ(named.Current()->second, Head("A"));
    EXPECT_FALSE(named.Step());

    auto* skip = m_record->Register(new CProduction_SKIP(0, s, "SKIP4", ENodeKind::SKIP));
    skip->SetSym(4);
    // The symbol number was set after registration and is still found, so the number must not be
    // assumed fixed when a skip node is registered.
    EXPECT_EQ(m_record->FindSkip(4), skip);
    EXPECT_EQ(m_record->FindSkip(5), nullptr);
    EXPECT_EQ(m_record->GetGlobalIgnoreScanner(), nullptr);
    EXPECT_EQ(m_record->GetGlobalLiteralScanner(), nullptr);
    EXPECT_EQ(m_record->GetGlobalRegexScanner(), nullptr);
    EXPECT_TRUE(m_record->AddInclusion("X"));
    EXPECT_FALSE(m_record->AddInclusion("X"));
}

TEST_F(SubDataTest, NewRecordStandsForItsStartRuleOnly)
{
    EXPECT_EQ(m_record->GetStartRulename(), "S");
    EXPECT_EQ(m_record->GetSystemType(), systype::kInclusion);
    auto starts = m_record->MeltedStartrules();
    ASSERT_TRUE(starts.Step());
    EXPECT_EQ(*starts.Current(), Head("S"));
    EXPECT_FALSE(starts.Step());
}

// Until Clear(true) both the record and `kept` hold the nodes. The call makes the record let go of
// them, leaving `kept` as the one owner when the record is destroyed.
TEST_F(SubDataTest, ClearAllHandsTheNodesAwayAndDeletionThenFreesNone)
{
    CProduction_LINK* s = Head("S");
    std::vector<std::unique_ptr<CProduction>> kept;
    kept.emplace_back(m_record->Register(new CProduction_SKIP(0, s, "", ENodeKind::SKIP)));
    kept.emplace_back(m_record->Register(new CProduction_ANY(0, s, "")));
    kept.emplace_back(m_record->NewNTermVal(0, "A", Head("A")));
    kept.emplace_back(m_record->Register(static_cast<CProduction*>(new CProduction_ALT(0, s))));
    m_record->Clear(true);
    m_record.reset();
    // The nodes are alive: deleting them here would fault under the sanitizer otherwise.
    std::vector<ENodeKind> types;
    types.reserve(kept.size());
    // Reading the type touches each node after the record's destruction, before `kept` deletes it.
    for (auto& node : kept) types.push_back(node->GetType());
    EXPECT_EQ(types, (std::vector<ENodeKind>{ENodeKind::SKIP, ENodeKind::ANY, ENodeKind::NT,
                                             ENodeKind::ALT}));
}

}  // namespace

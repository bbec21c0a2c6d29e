#include "interpreter/scopes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "interpreter/debuginfosink.h"
#include "interpreter/enginevalues.h"
#include "interpreter/mv_mverror.h"

namespace {

using itp::CVariable;

// The top of a chain, as the interpreter's class scope would answer: its own
// state and indent variables, a recorded event and diagnostics flags.
class CTestTop final : public itp::CScopeLocal {
public:
    CTestTop() : itp::CScopeLocal(this) {}
    CVariable GetState() override { return m_state; }
    CVariable GetIndent() override { return m_indent; }
    bool OnAcceptToken() override { return true; }
    void OnAcceptToken(itp::CScopeBase* scope) override { m_eventScopes.push_back(scope); }
    bool GetDiagnostics(uint8_t kind) override { return kind == 1 && m_diagnostic; }
    void SetDiagnostics(uint8_t kind, bool value) override
    {
        if (kind == 1) m_diagnostic = value;
    }

    CVariable m_state{new itp::CValueBoolConst(true), true};
    CVariable m_indent{new itp::CValueBoolConst(false), true};
    std::vector<itp::CScopeBase*> m_eventScopes;
    bool m_diagnostic = false;
};

// A block whose nested list a test can fill, as the interpreter does.
class CTestBlock final : public itp::CScopeBlock {
public:
    using itp::CScopeBlock::CScopeBlock;
    void Nest(itp::CScopeAbstr* scope) { m_nestedScopes.push_back(scope); }
};

CVariable Bool(bool value) { return CVariable(new itp::CValueBoolConst(value), true); }

std::string Raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const itp::CICppError& error) {
        return std::to_string(error.m_code) + " " + error.GetText();
    }
    return "nothing raised";
}

class ScopesTest : public ::testing::Test {
protected:
    CTestTop m_top;
    itp::CScopeLocal m_local{&m_top};
    CTestBlock m_block{&m_local};
    itp::CScopeBase m_base{&m_block};
};

TEST_F(ScopesTest, StateAndIndentAreAnsweredByTheTopAtEveryLevel)
{
    for (itp::CScopeBase* scope :
         std::vector<itp::CScopeBase*>{&m_top, &m_local, &m_block, &m_base}) {
        // A member of the same name never answers.
        scope->AddMember("xState", Bool(false));
        scope->AddMember("indent", Bool(true));
    }
    for (itp::CScopeBase* scope :
         std::vector<itp::CScopeBase*>{&m_top, &m_local, &m_block, &m_base}) {
        for (bool flag : {false, true}) {
            EXPECT_EQ(scope->Lookup("xState", flag).GetValue(), m_top.m_state.GetValue());
            EXPECT_EQ(scope->Lookup("indent", flag).GetValue(), m_top.m_indent.GetValue());
        }
    }
    // A top built from the plain classes answers undefined variables.
    itp::CScopeLocal selfTop(&selfTop);
    EXPECT_EQ(selfTop.Lookup("xState", false).GetValType(), 0);
    EXPECT_EQ(selfTop.Lookup("indent", false).GetValType(), 0);
}

TEST_F(ScopesTest, LookupFindsTheInnermostHolder)
{
    m_top.AddMember("x", Bool(true));
    m_local.AddMember("x", Bool(false));  // a local scope may shadow
    EXPECT_FALSE(m_base.Lookup("x", false).AsBoolean());
    EXPECT_EQ(m_base.LookupRef("x"), m_local.LookupRef("x"));
    m_local.RemoveMember("x");
    EXPECT_TRUE(m_base.Lookup("x", false).AsBoolean());
    EXPECT_EQ(m_base.Lookup("absent", false).GetValType(), 0);
    m_local.RemoveMember("absent");  // nothing to remove
}

TEST_F(ScopesTest, RedeclarationRaises45WhereTheScopeHoldsTheName)
{
    const std::string redeclared = "45 Redeclaration of identifier : x";
    m_local.AddMember("x", Bool(true));
    EXPECT_EQ(Raised([&] { m_local.AddMember("x", Bool(false)); }), redeclared);
    EXPECT_TRUE(m_local.Lookup("x", false).AsBoolean());  // unchanged
    m_block.AddMember("x", Bool(true));                   // the block holds no "x" itself
    EXPECT_EQ(Raised([&] { m_block.AddMember("x", Bool(false)); }), redeclared);
    m_base.AddMember("x", Bool(true));
    EXPECT_EQ(Raised([&] { m_base.AddMember("x", Bool(false)); }), redeclared);
    // A local scope counts what its higher scopes hold as its members.
    m_top.AddMember("y", Bool(true));
    EXPECT_TRUE(m_local.HasMember("y"));
    EXPECT_FALSE(m_block.HasMember("y"));
    itp::CScopeLocal inner(&m_block);
    EXPECT_TRUE(inner.HasMember("x"));   // the block's own
    EXPECT_FALSE(inner.HasMember("y"));  // a block answers for itself only
}

TEST_F(ScopesTest, EventsAndDiagnosticsAreHandedToTheTop)
{
    ASSERT_TRUE(m_base.OnAcceptToken());
    m_base.OnAcceptToken(&m_base);
    EXPECT_EQ(m_top.m_eventScopes, std::vector<itp::CScopeBase*>{&m_base});
    EXPECT_FALSE(m_base.OnParseError());
    m_base.OnParseError(&m_base);  // nobody handles it: nothing happens

    m_top.AddMember("state", Bool(true));
    CVariable member = Bool(true);
    member.SetIsMember(true);
    m_local.AddMember("field", member);
    m_base.Lookup("field", true);
    m_base.Lookup("state", false);
    EXPECT_FALSE(m_top.GetDiagnostics(1));
    m_base.Lookup("state", true);
    EXPECT_TRUE(m_base.GetDiagnostics(1));
}

TEST_F(ScopesTest, TheTopOfAChainEndsEveryQueryThatClimbs)
{
    // Without a top test these would recurse without end.
    itp::CScopeLocal top(&top);
    itp::CScopeBlock blockTop(&blockTop);
    EXPECT_EQ(top.LookupRef("absent"), nullptr);
    EXPECT_EQ(top.GetFromTop(), 0);
    EXPECT_EQ(m_base.GetFromTop(), 0);
    EXPECT_TRUE(top.Empty());
    EXPECT_FALSE(top.HasMember("absent"));
    EXPECT_FALSE(top.Continue());
    EXPECT_FALSE(top.OnEndBranch());
    top.SetDiagnostics(1, true);
    EXPECT_FALSE(top.GetDiagnostics(1));
    top.ClearDiagnostics();
    top.AddMemberToTop("x", Bool(true));
    EXPECT_TRUE(blockTop.Empty());
}

class CRecordingSink final : public itp::DebugInfoSink {
public:
    void OpenEntry(const std::string& name) override { m_calls += "open " + name + "; "; }
    void CloseEntry() override { m_calls += "close; "; }
    void SetTypeText(const std::string& text) override { m_calls += text + "; "; }
    std::string m_calls;
};

TEST_F(ScopesTest, BlocksListNestedScopesWithoutOwningThem)
{
    itp::CScopeBase nested(&m_block);
    nested.AddMember("n", Bool(true));
    m_block.Nest(&nested);
    m_block.AddMember("b", Bool(true));
    EXPECT_FALSE(m_block.Empty());
    CRecordingSink sink;
    m_block.GetDebugInfo(sink);
    EXPECT_EQ(sink.m_calls, "open b; bool; close; open n; bool; close; close; close; close; ");
    m_block.Clear();
    EXPECT_TRUE(m_block.Empty());
    EXPECT_TRUE(nested.HasMember("n"));  // cleared from the list, not deleted
    m_local.ClearScopes();               // a local scope has none: nothing changes
    // An empty local scope under a non-empty one is not empty.
    m_top.AddMember("t", Bool(true));
    EXPECT_FALSE(m_local.Empty());
}

TEST_F(ScopesTest, ConstProductionsAreInheritedAtCreation)
{
    m_local.SetConstProductions(true);
    itp::CScopeBlock below(&m_local);
    EXPECT_TRUE(below.GetConstProductions());
    EXPECT_FALSE(m_block.GetConstProductions());  // made before the change
    try {
        m_base.GetHigherScope();
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& error) {
        EXPECT_STREQ(error.what(), "Internal error : CScopeBase::GetHigherScope cannot be called");
    }
    EXPECT_EQ(m_block.GetHigherScope(), &m_local);
}

// Readers keep a name of the top while no scope below any top may hold it:
// the count by name bucket follows every way a member comes and goes below
// a top, and members of the top itself never count.
TEST_F(ScopesTest, MembersBelowATopAreCountedByTheirNameUntilTheyGo)
{
    const std::string name = "rarely_declared_name_q";
    const std::size_t bucket = itp::CScopeBase::NameBucket(name);
    const bool before = itp::CScopeBase::BelowTopMayHold(bucket);
    ASSERT_FALSE(before) << "another member of the bucket is alive";
    m_top.AddMember(name, Bool(true));
    EXPECT_FALSE(itp::CScopeBase::BelowTopMayHold(bucket));
    {
        itp::CScopeLocal local(&m_top);
        local.AddMember(name, Bool(true));
        EXPECT_TRUE(itp::CScopeBase::BelowTopMayHold(bucket));
        local.RemoveMember(name);
        EXPECT_FALSE(itp::CScopeBase::BelowTopMayHold(bucket));
        local.RemoveMember(name);  // nothing to remove: no count goes
        EXPECT_FALSE(itp::CScopeBase::BelowTopMayHold(bucket));

        itp::CScopeBlock block(&local);
        block.AddMember(name, Bool(true));
        EXPECT_THROW(block.AddMember(name, Bool(false)), itp::CICppError);  // refused: counted once
        block.ClearMembers();
        EXPECT_FALSE(itp::CScopeBase::BelowTopMayHold(bucket));
        block.AddMember(name, Bool(true));
        local.AddMember(name, Bool(true));
        EXPECT_TRUE(itp::CScopeBase::BelowTopMayHold(bucket));
        block.Clear();
        EXPECT_TRUE(itp::CScopeBase::BelowTopMayHold(bucket));
    }
    // The local scope went with its member.
    EXPECT_FALSE(itp::CScopeBase::BelowTopMayHold(bucket));
    EXPECT_EQ(m_top.Top(), &m_top);
    itp::CScopeLocal local(&m_top);
    itp::CScopeBlock block(&local);
    EXPECT_EQ(block.Top(), &m_top);
}

}  // namespace

// The diagnostics of the analysis, every field checked: derivation to
// terminals (31), BREAK or EXIT with a successor (29), circular derivation
// (32) and nullable rules (77).
#include <gtest/gtest.h>

#include <functional>

#include "analysis/fo_ntermnullable.h"
#include "analysis/tests/analysis_fixture.h"
#include "analysis/visitorcompcirculargraph.h"
#include "foundation/whaterror.h"

namespace {

class DiagnosticsTest : public AnalysisFixture {
public:
    // For the table rows' builders.
    using AnalysisFixture::Alt;
    using AnalysisFixture::Any;
    using AnalysisFixture::Call;
    using AnalysisFixture::Opt;
    using AnalysisFixture::Sem;
    using AnalysisFixture::Seq;
    using AnalysisFixture::Skip;
    using AnalysisFixture::T;

protected:
    // The first analysis operation over the compilation's rules.
    bool Prepare() { return m_analysis.CompSymbolSets(true); }
    // Both operations, as the engine runs them with the nullable warning on.
    bool Analyse()
    {
        if (!Prepare()) return false;
        bool ok = false;
        return m_analysis.CompSymbolSets(true, false, false, false, true, &ok);
    }
    std::string Diag31(const std::string& rule, int32_t position) const
    {
        const std::string at = std::to_string(position);
        return "can't derive to terminals | rule=" + rule + " pos=" + at + "-" + at +
               " field=2 page=5 level=1 help=1500002";
    }
    std::string Diag32(const std::string& rule, const std::string& partner, int32_t position) const
    {
        return "Circular derivation: " + partner + " . " + partner + " | rule=" + rule +
               " pos=" + std::to_string(position) + "-0 field=2 page=5 level=1 help=1500003";
    }
};

}  // namespace

// ---- 31: can't derive to terminals ----

TEST_F(DiagnosticsTest, ARuleThatOnlyCallsItselfAfterATerminalCannotDerive)
{
    CProduction_LINK* a = Rule("A");  // A: "x" A
    Body(a, {T("x", 10), Call(a)});
    Start({a});
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{Diag31("A", a->GetSourcePosition())});
    // Nullability is not computed after the report.
    EXPECT_FALSE(a->GetIsReady(ready::kNodeNullable | ready::kGraphNullable));
}

TEST_F(DiagnosticsTest, TwoRulesWithoutAWayOutAreEachReported)
{
    CProduction_LINK* s = Rule("S");  // S: "s" | A     A: "a" B     B: "b" A
    CProduction_LINK* a = Rule("A");
    CProduction_LINK* b = Rule("B");
    Body(s, {Alt({T("s", 9), Call(a)})});
    Body(a, {T("a", 10), Call(b)});
    Body(b, {T("b", 11), Call(a)});
    Start({s, a, b});
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(Diagnostics(), (std::vector<std::string>{Diag31("A", a->GetSourcePosition()),
                                                       Diag31("B", b->GetSourcePosition())}));
}

TEST_F(DiagnosticsTest, MutualRecursionWithAWayOutDerivesInEitherOrder)
{
    for (bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A walked first" : "B walked first");
        CMVErrorData errors;
        CCoData store(&errors, nullptr);
        CCompSymbolSets analysis(&store, &errors);
        CProduction_LINK* a = Rule("A");  // A: B | "a"     B: "b" A
        CProduction_LINK* b = Rule("B");
        Body(a, {Alt({Call(b), T("a", 10)})});
        Body(b, {T("b", 11), Call(a)});
        store.Init(a, nullptr);
        for (CProduction_LINK* rule :
             aFirst ? std::vector<CProduction_LINK*>{a, b} : std::vector<CProduction_LINK*>{b, a})
            store.Register(rule);
        EXPECT_TRUE(analysis.CompSymbolSets(true));
        EXPECT_EQ(errors.GetErrorCount(), 0);
        store.Clear(false);
    }
}

TEST_F(DiagnosticsTest, AnOptionalBodyDerivesButTheRuleItCallsIsStillReported)
{
    CProduction_LINK* s = Rule("S");  // S: [L] "s"     L: "l" L
    CProduction_LINK* l = Rule("L");
    Body(s, {Opt(Call(l)), T("s", 9)});
    Body(l, {T("l", 10), Call(l)});
    Start({s, l});
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{Diag31("L", l->GetSourcePosition())});
}

// ---- 29: BREAK or EXIT followed by another node ----

TEST_F(DiagnosticsTest, BreaksWithSuccessorsGiveOneReportAndTheAnalysisGoesOn)
{
    CProduction_LINK* r = Rule("r");  // r: ( "a" BREAK "b" )*     s: ( EXIT "c" )+ "d"
    CProduction_LINK* s = Rule("s");
    CProduction_T* after = T("b", 11);
    Body(r, {ORep(Seq({T("a", 10), Break(), after}))});
    Body(s, {Rep(Seq({Exit(), T("c", 12)})), T("d", 13)});
    Start({r, s});
    EXPECT_TRUE(Prepare());
    EXPECT_EQ(Diagnostics(),
              std::vector<std::string>{"BREAK or EXIT may not be followed by another node | "
                                       "rule= pos=0-0 field=2 page=5 level=1 help=0"});
    // The follow nodes were computed; the node after the BREAK got none.
    EXPECT_EQ(after->GetFollow(), nullptr);
    EXPECT_TRUE(r->GetIsReady(ready::kNextGraphNullable));
}

// ---- 32: circular derivation ----

TEST_F(DiagnosticsTest, ADirectLeftRecursionNamesTheRuleItself)
{
    CProduction_LINK* a = Rule("A");  // A: A "a" | "b"
    Body(a, {Alt({Seq({Call(a), T("a", 10)}), T("b", 11)})});
    Start({a});
    EXPECT_FALSE(Analyse());
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{Diag32("A", "A", a->GetSourcePosition())});
    // Stopped before any FIRST set.
    EXPECT_FALSE(a->GetIsReady(ready::kRuleFirst));
}

TEST_F(DiagnosticsTest, AnIndirectRecursionNamesThePartnerOfEachRule)
{
    CProduction_LINK* a = Rule("A");  // A: B "x" | "y"     B: A "z"
    CProduction_LINK* b = Rule("B");
    Body(a, {Alt({Seq({Call(b), T("x", 10)}), T("y", 11)})});
    Body(b, {Call(a), T("z", 12)});
    Start({a, b});
    EXPECT_FALSE(Analyse());
    EXPECT_EQ(Diagnostics(), (std::vector<std::string>{Diag32("A", "B", a->GetSourcePosition()),
                                                       Diag32("B", "A", b->GetSourcePosition())}));
}

TEST_F(DiagnosticsTest, LeadingPositionsTable)
{
    // Each row: r: ( lead "t" | "w" ), the lead ending in a call of r itself.
    struct SRow {
        const char* title;
        std::function<CProduction*(DiagnosticsTest&, CProduction_LINK*, CProduction_LINK*)> lead;
        const char* partner;  // "" when r is not circular
    };
    const SRow rows[] = {
        {"an option of a terminal can be passed over",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK*) {
             return f.Seq({f.Opt(f.T("a", 10)), f.Call(r)});
         },
         "r"},
        {"a terminal cannot",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK*) {
             return f.Seq({f.T("a", 10), f.Call(r)});
         },
         ""},
        {"semantic actions are passed over",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK*) {
             return f.Seq({f.Sem(), f.Sem(), f.Call(r)});
         },
         "r"},
        {"a SKIP or ANY is never passed",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK*) {
             return f.Seq({f.Alt({f.Skip(40), f.Any(41)}), f.Call(r)});
         },
         ""},
        {"the first leading alternative decides the partner",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK* n) {
             return f.Seq({f.Alt({f.Seq({f.Call(n), f.T("a", 10)}), f.Call(r)})});
         },
         "n"},
        {"a nullable rule called twice before the self-call: the second call is passed too",
         [](DiagnosticsTest& f, CProduction_LINK* r, CProduction_LINK* e) {
             return f.Seq({f.Alt({f.Call(e), f.Seq({f.Call(e), f.Call(r)})})});
         },
         "r"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.title);
        CMVErrorData errors;
        CCoData store(&errors, nullptr);
        CProduction_LINK* r = Rule("r");
        // The other rule: n: r "n" where it is the partner, else e: [ "e" ].
        const bool partnerRow = std::string(row.partner) == "n";
        CProduction_LINK* other = Rule(partnerRow ? "n" : "e");
        if (partnerRow) {
            Body(other, {Call(r), T("n", 13)});
        } else {
            Body(other, {Opt(T("e", 14))});
        }
        CProduction* lead = row.lead(*this, r, other);
        lead->SetNextLast(T("t", 15));
        Hang(r, Alt({lead, T("w", 16)}));
        store.Init(r, nullptr);
        DeclareTokens(store);
        store.Register(r);
        store.Register(other);
        CCompSymbolSets analysis(&store, &errors);
        ASSERT_TRUE(analysis.CompSymbolSets(true));
        bool ok = false;
        analysis.CompSymbolSets(false, false, false, false, true, &ok);
        std::string found;
        for (auto it = errors.ErrorBegin(); it != errors.ErrorEnd(); ++it) {
            const std::string& text = it->GetErrorString();
            if (it->GetRulename() == "r" && text.rfind("Circular", 0) == 0) found = text;
        }
        EXPECT_EQ(found, *row.partner == '\0' ? std::string()
                                              : "Circular derivation: " + std::string(row.partner) +
                                                    " . " + row.partner);
        store.Clear(false);
    }
}

// ---- 77: nullable rules ----

TEST_F(DiagnosticsTest, ANullableRuleIsWarnedAboutWithEveryField)
{
    CProduction_LINK* s = Rule("S");  // S: N "s"     N: [ "n" ]
    CProduction_LINK* n = Rule("N");
    Body(s, {Call(n), T("s", 9)});
    Body(n, {Opt(T("n", 10))});
    Start({s, n});
    EXPECT_TRUE(Analyse());
    const std::string at = std::to_string(n->GetSourcePosition());
    EXPECT_EQ(Diagnostics(),
              std::vector<std::string>{"LL(1) Warning : N is nullable | rule=N pos=" + at + "-" +
                                       at + " field=2 page=25 level=0 help=1500004"});
}

TEST_F(DiagnosticsTest, NoNullableWarningForActionsOnlyOrWhenTheRuleSwitchesItOff)
{
    CProduction_LINK* s = Rule("S");  // S: A O "s"   A: {action}   O: [ "o" ] with the warning off
    CProduction_LINK* actions = Rule("A");
    CProduction_LINK* off = Rule("O");
    Body(s, {Call(actions), Call(off), T("s", 9)});
    Body(actions, {Sem(), Sem()});
    Body(off, {Opt(T("o", 10))});
    off->SetOption(0, true);    // local options
    off->SetOption(12, false);  // "IsNullableWarning" off
    Start({s, actions, off});
    EXPECT_TRUE(Analyse());
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
    // The function object's own answers: passed over for its option.
    const CFO_NTermNullable warn(&m_errors);
    EXPECT_TRUE(off->IsNullableNextGraph());
    EXPECT_FALSE(warn(off));
    EXPECT_FALSE(warn(s));
    EXPECT_FALSE(warn(nullptr));
}

TEST_F(DiagnosticsTest, ACallWithoutItsRuleIsAnInternalError)
{
    CProduction_LINK* s = Rule("S");
    CProduction_LINK* lost = Rule("L");
    // A call node the store never linked to its rule.
    auto* call = m_graph.Make<CProduction_NT>(++m_nPosition, lost, "L");
    Body(s, {T("s", 30), call});
    Start({s});
    try {
        Prepare();
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_EQ(std::string(e.what()), "Internal error : child is null");
    }
    CVisitorCompCircularGraph circular(&m_errors);
    Body(s, {call, T("s", 30)});
    EXPECT_THROW(circular(s), CWhatErrorInternal);
}

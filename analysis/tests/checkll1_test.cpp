// The LL(1) check: each finding as the user reads it (text, rule, position,
// level, page, help context), for grammars written out beside their rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "grammar/production_incl.h"
#include "persistence/optionsprod.h"
#include "tests/support/bset_dump.h"

namespace {

class CheckLL1Test : public GrammarFixture {
protected:
    // "text | rule | p-p | level L | page 5 | help H | field 2" at `node`'s position.
    static std::string At(const std::string& text, const std::string& rule, const CProduction* node,
                          int level, int help)
    {
        const std::string p = std::to_string(node->GetSourcePosition());
        return text + " | " + rule + " | " + p + "-" + p + " | level " + std::to_string(level) +
               " | page 5 | help " + std::to_string(help) + " | field 2";
    }
    // Analyses, drops what the earlier passes reported and runs the check.
    bool AnalyseAndCheck(bool startSuccDefault = true)
    {
        Analyse();
        m_errors.Clear();
        return CheckLL1(startSuccDefault);
    }
    void SetLocalOptions(CProduction_LINK* rule, bool startSuccWarning)
    {
        uint32_t word = OptionMask(EProdOption::UseLocalOptions);
        if (startSuccWarning) word |= OptionMask(EProdOption::StartSuccNullableWarning);
        rule->SetOptions(word);
    }
};

// t 7, u 8, a 9, b 10.
TEST_F(CheckLL1Test, TokensStartingSeveralAlternatives)
{
    // r: t a | u b | (t)? u
    CProduction_LINK* r = Rule("r");
    CProduction* first = Seq({T("t", r), T("a", r)});
    CProduction* second = Seq({T("u", r), T("b", r)});
    CProduction* third = Seq({Opt(r, T("t", r)), T("u", r)});
    Body(r, Alt(r, {first, second, third}));
    EXPECT_FALSE(AnalyseAndCheck());
    const std::vector<std::string> expected = {
        At("LL(1) Error: t is the start of several alternatives", "r", first, 1, 1500005),
        At("LL(1) Error: u is the start of several alternatives", "r", second, 1, 1500005),
        At("LL(1) Error: t, u is the start of several alternatives", "r", third, 1, 1500005),
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(CheckLL1Test, TwoAlternativesThatCanEndTheRuleConflictOnItsFollowSet)
{
    // r: {x} | {y};  s: r t u   -- both alternatives expect FOLLOW(r) = {t}.
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* s = Rule("s");
    CProduction* first = Sem(r);
    CProduction* second = Sem(r);
    Body(r, Alt(r, {first, second}));
    Body(s, Seq({Call(r), T("t", s), T("u", s)}));
    EXPECT_FALSE(AnalyseAndCheck());
    const std::vector<std::string> expected = {
        At("LL(1) Error: t is the start of several alternatives", "r", first, 1, 1500005),
        At("LL(1) Error: t is the start of several alternatives", "r", second, 1, 1500005),
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(CheckLL1Test, NullableBodies)
{
    struct SCase {
        const char* grammar;
        std::function<CProduction*(CProduction_LINK*)> structure;  // stands after t
        const char* text;                                          // "" for none
        int level;
        bool ok;
    };
    const SCase cases[] = {
        {"r: t ( {x} )?", [&](CProduction_LINK* r) { return Opt(r, Sem(r)); },
         "Nullable structure in an option", 0, true},
        {"r: t ( {x} )*", [&](CProduction_LINK* r) { return Star(r, Sem(r)); },
         "Nullable structure in a repetition", 1, true},
        {"r: t ( {x} )+", [&](CProduction_LINK* r) { return Plus(r, Sem(r)); },
         "Nullable structure in a repetition", 1, true},
        {"r: t ( {x} ){0,}", [&](CProduction_LINK* r) { return Count(r, 0, Sem(r)); }, "", 0, true},
        {"r: t ( {x} ){2,}", [&](CProduction_LINK* r) { return Count(r, 2, Sem(r)); },
         "Nullable structure in a repetition", 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.grammar);
        m_heads.clear();
        m_errors.Clear();
        CProduction_LINK* r = Rule("r");
        CProduction* structure = c.structure(r);
        // At the rule's end, so that no token follows the body.
        Body(r, Seq({T("t", r), structure}));
        EXPECT_EQ(AnalyseAndCheck(), c.ok) << "a nullable body does not clear the ok flag";
        std::vector<std::string> expected;
        if (*c.text != '\0') expected.push_back(At(c.text, "r", structure, c.level, 1500048));
        EXPECT_EQ(Diagnostics(), expected);
    }
}

TEST_F(CheckLL1Test, StartAndSuccessorOfANullableStructure)
{
    // r: ( t | u )? ( t | u )   -- both names with the singular text.
    // Fields in the order of the table's columns.
    // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
    struct SCase {
        const char* options;
        bool projectDefault;
        int local;  // -1: no local options; else the rule's own bit
        bool reported;
    };
    const SCase cases[] = {
        {"project on", true, -1, true},
        {"project off, no local options", false, -1, false},
        {"project on, local options off", true, 0, false},
        {"project off, local options on", false, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.options);
        m_heads.clear();
        m_errors.Clear();
        CProduction_LINK* r = Rule("r");
        if (c.local >= 0) SetLocalOptions(r, c.local == 1);
        CProduction_ALT* body = Alt(r, {T("t", r), T("u", r)});
        Body(r, Seq({Opt(r, body), Alt(r, {T("t", r), T("u", r)})}));
        EXPECT_TRUE(AnalyseAndCheck(c.projectDefault)) << "a warning leaves the ok flag";
        std::vector<std::string> expected;
        if (c.reported)
            expected.push_back(
                At("LL(1) Warning: t, u is the start and successor of a nullable structure", "r",
                   body, 0, 1500006));
        EXPECT_EQ(Diagnostics(), expected);
    }
}

TEST_F(CheckLL1Test, TheDanglingElseIsAWarningOnly)
{
    // s: "if"(t) e(a) "then"(u) s ( "else"(b) s )? | x(a)  -- written
    // s: t a u s ( b s )? | a
    CProduction_LINK* s = Rule("s");
    CProduction_OPT* elsePart = Opt(s, Seq({T("b", s), Call(s)}));
    Body(s, Alt(s, {Seq({T("t", s), T("a", s), T("u", s), Call(s), elsePart}), T("a", s)}));
    EXPECT_TRUE(AnalyseAndCheck());
    const std::vector<std::string> expected = {
        At("LL(1) Warning: b is the start and successor of a nullable structure", "s", elsePart, 0,
           1500006),
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(CheckLL1Test, EmptyAnyAndSkipNodesAndSkipTokensInASkipSet)
{
    // r: ( t | u | a | b | ANY )?   -- the ANY node keeps no token.
    CProduction_LINK* r = Rule("r");
    CProduction_ANY* any = Any(r);
    Body(r, Opt(r, Alt(r, {T("t", r), T("u", r), T("a", r), T("b", r), any})));
    // q: t SKIP   -- nothing follows q: the skip node never stops.
    CProduction_LINK* q = Rule("q");
    CProduction_SKIP* empty = Skip(q);
    Body(q, Seq({T("t", q), empty}));
    // p: SKIP u   -- its skip set is given another skip node's token below.
    CProduction_LINK* p = Rule("p");
    CProduction_SKIP* stopped = Skip(p);
    Body(p, Seq({stopped, T("u", p)}));
    CProduction_SKIP* neighbour = Skip(p);  // declared only: its token
    Analyse();
    m_errors.Clear();
    stopped->SkipSetUnite(MakeBSet({neighbour->GetSym()}));
    EXPECT_FALSE(CheckLL1());
    const std::vector<std::string> expected = {
        At("LL(1) Error: " + any->GetName() + " is an empty ANY node", "r", any, 1, 0),
        At("LL(1) Error: " + empty->GetName() + " is an empty SKIP node", "q", empty, 1, 1500007),
        At(neighbour->GetName() + " is a SKIP node with SKIP neighbors", "p", stopped, 1, 1500007),
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(CheckLL1Test, TokensThatCanAlsoStartTheInclusion)
{
    // i: t t   -- the global inclusion, starting with t.
    CProduction_LINK* i = Rule("i");
    CProduction_T* startOfI = T("t", i);
    CProduction_T* laterInI = T("t", i);
    Body(i, Seq({startOfI, laterInI}));
    auto* inclusion = m_b.Make<CProduction_INCL>(0, i, "i");
    m_store.SetGlobalInclusion(inclusion);
    // r: t a   -- an ordinary rule.
    CProduction_LINK* r = Rule("r");
    CProduction_T* inR = T("t", r);
    Body(r, Seq({inR, T("a", r)}));
    // l: t   -- local options without an inclusion: exempt.
    CProduction_LINK* l = Rule("l");
    SetLocalOptions(l, true);
    Body(l, T("t", l));
    // y: ANY   -- the inclusion below can start with ANY.
    CProduction_LINK* y = Rule("y");
    CProduction_ANY* any = Any(y);
    Body(y, any);
    Analyse();
    i->GetNextSet()->Add(3);
    m_errors.Clear();

    const std::string text = "Confilict between token \"%s\" and the start of an inclusion!";
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): token then rule, as the message reads
    auto line = [&](const std::string& token, const std::string& rule, CProduction* node) {
        std::string message = text;
        message.replace(message.find("%s"), 2, token);
        return At(message, rule, node, 1, 1500049);
    };
    EXPECT_FALSE(CheckLL1());
    const std::vector<std::string> expected = {
        line("t", "i", laterInI),
        line("t", "r", inR),
        line(any->GetName(), "y", any),
    };
    EXPECT_EQ(Diagnostics(), expected)
        << "the start of i itself and the exempt rule l give nothing";

    // While the inclusion is the start rule under examination, no terminal
    // is reported; the ANY node still is.
    m_errors.Clear();
    StartStore(i);
    m_store.SetGlobalInclusion(inclusion);
    CheckLL1();
    const std::vector<std::string> asStart = {line(any->GetName(), "y", any)};
    EXPECT_EQ(Diagnostics(), asStart);
}

TEST_F(CheckLL1Test, ARuleEndingInAnyWithCallersThatExpectDifferentThings)
{
    // r: t ANY;  s1: r a;  s2: r a;  s3: r SKIP a   -- only s3 has a skip
    // node after the call: 124 for the first and the third caller.
    CProduction_LINK* r = Rule("r");
    Body(r, Seq({T("t", r), Any(r)}));
    CProduction_NT* calls[3];
    for (int n = 0; n < 3; ++n) {
        CProduction_LINK* s = Rule("s" + std::to_string(n + 1));
        calls[n] = Call(r);
        if (n < 2)
            Body(s, Seq({calls[n], T("a", s)}));
        else
            Body(s, Seq({calls[n], Skip(s), T("a", s)}));
    }
    EXPECT_FALSE(AnalyseAndCheck());
    const std::string text = "SKIP at the end of \"r\" has different impilcit alternatives!";
    const std::vector<std::string> expected = {
        At(text, "s1", calls[0], 1, 2002660),
        At(text, "s3", calls[2], 1, 2002660),
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(CheckLL1Test, ARuleEndingInAnOptionalAnyWithCallersOfDifferentNextSets)
{
    // r: t ( ANY )?;  s1: r a;  s2: r b
    CProduction_LINK* r = Rule("r");
    Body(r, Seq({T("t", r), Opt(r, Any(r))}));
    CProduction_LINK* s1 = Rule("s1");
    CProduction_NT* first = Call(r);
    Body(s1, Seq({first, T("a", s1)}));
    CProduction_LINK* s2 = Rule("s2");
    CProduction_NT* second = Call(r);
    Body(s2, Seq({second, T("b", s2)}));
    AnalyseAndCheck();
    const std::string text = "ANY at the end of \"r\" has different impilcit alternatives!";
    std::vector<std::string> lines;
    for (const std::string& line : Diagnostics())
        if (line.find("impilcit") != std::string::npos) lines.push_back(line);
    const std::vector<std::string> expected = {
        At(text, "s1", first, 1, 2002670),
        At(text, "s2", second, 1, 2002670),
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace

// The scanner construction's steps over graphs built in code: the global
// scanners, the parts each position gets under the project's and a rule's
// options, sharing through the registry, skip scanners, inclusions, ANY, the
// walk and the construction's errors. The next sets and skip symbols are put
// into the nodes directly, which also reaches what a compiled grammar never
// hands over (a next set of EPS alone, a skip symbol without SKIP, an
// inclusion without rule); compiledscanners_test.cpp runs the same rules on
// grammars compiled from rule texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/tests/node_scanners.h"
#include "analysis/tests/scanner_fixture.h"
#include "analysis/visitormakescanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "grammar/production_incl.h"
#include "foundation/whaterror.h"
#include "project/mvtokenerror.h"
#include "tests/support/bset_dump.h"
#include "tests/support/fake_progress.h"

namespace {

// Each test builds rule bodies from nodes, runs Analyse over the heads, puts next sets or skip
// symbols into chosen nodes, and lets a CVisitorMakeScanner hang scanners on them. The visitor
// files what it makes in m_store, so later requests can find an equal scanner or part there.
// Sharing is therefore checked by comparing pointers, and separateness by their difference. The
// order matters: sets are filled after Analyse and before the request that reads them, and
// MakeGlobalScanners runs before anything is compared with the global parts.
class MakeScannerTest : public ScannerFixture {};

// The detail id and rule name of the token error `call` raises; -1 for none.
template <class Call>
std::pair<int32_t, std::string> TokenErrorOf(Call call)
{
    // Only a token error is turned into a result; an exception of another type leaves this helper
    // and fails the test. The checks in the handler are non-fatal, so the pair is still returned
    // and compared when one of them fails.
    try {
        call();
    } catch (const CMVTokenError& e) {
        EXPECT_EQ(e.GetPage(), 25);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the rest of the message is left open.
        EXPECT_EQ(e.GetString().rfind("Error in ignore scanner: ", 0), 0u) << e.GetString();
        return {e.IDS(), e.GetRulename()};
    }
    return {-1, ""};
}

}  // namespace

TEST_F(MakeScannerTest, GlobalScannersAreRegisteredAndTheAnyQueryFindsTheGlobalOne)
{
    CProduction_T* t = Terminal(Head("S"), "PLUS");
    SetBody(Head("S"), {t, Terminal(Head("S"), "ID"), Terminal(Head("S"), "WHILE")});
    Analyse({Head("S")});
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    CMVScanner* global = m_store.GetGlobalScanner();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetName(), "e_scanner_0");
    // The any query is a second request with equal parts and an equal set, so it has to come back
    // with the scanner already filed instead of a new one.
    EXPECT_EQ(m_store.GetGlobalAnyScanner(), global) << "its parts equal the global scanner's";
    ASSERT_NE(global->GetLiteralScanner(), nullptr);
    EXPECT_EQ(global->GetLiteralScanner()->GetName(), "e_litscanner_0");
    EXPECT_EQ(global->GetRegexScanner()->GetName(), "e_rgxscanner_0");
    EXPECT_EQ(global->GetIgnoreScanner()->GetName(), "e_igncharscanner_0");
    EXPECT_EQ(DumpBSet(*global->GetTokenSet()), DumpBSet(m_store.GetAllSubTokensSet()));
    EXPECT_TRUE(global->SameFirst(&m_store.GetAllSubTokensSet()));

    // ID is the only pattern token in S, so a next set of {ID} asks for the same regex part as the
    // whole grammar does. PLUS and WHILE are missing from the set, which leaves nothing for a
    // literal part.
    t->NextSetUnite(MakeBSet({Sym("ID")}));
    EXPECT_TRUE(visitor.MakeScanner(t, Head("S")));
    CMVScanner* own = NextScanner(t);
    ASSERT_NE(own, nullptr);
    // Number 1 directly after the global scanner's 0 also shows that the any query used up no
    // number.
    EXPECT_EQ(own->GetName(), "e_scanner_1");
    EXPECT_EQ(own->GetRegexScanner(), global->GetRegexScanner()) << "the same pattern tokens";
    EXPECT_EQ(own->GetLiteralScanner(), nullptr) << "no literal in the next set";
    EXPECT_EQ(own->GetIgnoreScanner(), global->GetIgnoreScanner());
    CMVScanner* before = own;
    // The second request still answers true; the result does not tell a newly made scanner from
    // one the node already had.
    EXPECT_TRUE(visitor.MakeScanner(t, Head("S")));
    EXPECT_EQ(t->GetNextScanner(), before) << "a node keeps its scanner";
}

TEST_F(MakeScannerTest, EofOrEpsAloneGetsNoRegexPart)
{
    CProduction_T* t = Terminal(Head("S"), "ID");
    SetBody(Head("S"), {t});
    Analyse({Head("S")});
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    // Each of the two symbols is tried alone and then together with ID. The second try shows that
    // the symbol itself does not suppress the regex part; the part is left out only when no
    // pattern token stands beside it.
    for (int32_t only : {morva::kTokenEof, morva::kTokenEps}) {
        const CBSet set = MakeBSet({only});
        EXPECT_EQ(visitor.GetRegexScanner(set, false, false, true, false), nullptr) << only;
        EXPECT_NE(visitor.GetRegexScanner(MakeBSet({only, Sym("ID")}), false, false, true, false),
                  nullptr)
            << only;
    }
    // The same rule seen through a whole request: the node does get a scanner for {EOF}, and only
    // the regex part inside it is null. Code that uses a scanner must therefore expect missing
    // parts.
    t->NextSetUnite(MakeBSet({morva::kTokenEof}));
    visitor.MakeScanner(t, Head("S"));
    ASSERT_NE(t->GetNextScanner(), nullptr);
    EXPECT_EQ(NextScanner(t)->GetRegexScanner(), nullptr);
}

TEST_F(MakeScannerTest, AnEmptyIgnorePatternNamesNoToken)
{
    SetBody(Head("S"), {Terminal(Head("S"), "ID")});
    Analyse({Head("S")});
    // In regex mode the ignore text is taken as a pattern or a token name, so an empty text is an
    // error here. In character mode an empty text is allowed, as the next test shows.
    Options()->SetUseIgnoreRegex(true);
    Options()->SetIgnoreCharsToOptions("");
    CVisitorMakeScanner visitor(&m_project, &m_store);
    EXPECT_EQ(TokenErrorOf([&] { visitor.MakeGlobalScanners("S"); }),
              (std::pair<int32_t, std::string>{45, ""}));

    // A rule's own empty pattern: detail 46 with the rule's name.
    EXPECT_EQ(TokenErrorOf([&] { visitor.GetIgnoreScanner(Head("A"), false, true, "", ""); }),
              (std::pair<int32_t, std::string>{46, "A"}));
}

TEST_F(MakeScannerTest, AnIgnorePatternMayNameAToken)
{
    Options()->SetUseIgnoreRegex(true);
    Options()->SetIgnoreCharsToOptions("WS");
    CVisitorMakeScanner visitor(&m_project, &m_store);
    // A null rule asks for the project's own options, which here carry the "WS" set above.
    const SScannerOptions o = visitor.GetScannerOptions(nullptr);
    CMVIgnoreScanner* ignore = visitor.GetIgnoreScanner(true, o.ignoreChars, o.ignoreRegex);
    ASSERT_NE(ignore, nullptr);
    // The name WS has been replaced by that token's pattern, put in a group and anchored with \A
    // so that it matches only at the start of the text it is given.
    EXPECT_EQ(ignore->GetIgnoreRegex(), "\\A([ \\t]+)");
    EXPECT_EQ(ignore->GetName(), "e_ignrgxscanner_0");
    EXPECT_EQ(visitor.GetIgnoreScanner(true, "", "[ \\t]+"), ignore)
        << "shared by the pattern it stands for";
    EXPECT_EQ(visitor.GetIgnoreScanner(false, "", ""), nullptr) << "no characters: no part";
    // The overload that takes a rule differs from the one above: for empty characters it returns a
    // part that reports itself empty, not null. A caller must not treat the two results alike.
    CMVIgnoreScanner* none = visitor.GetIgnoreScanner(Head("A"), false, false, "", "");
    ASSERT_NE(none, nullptr) << "a rule's own empty characters still make a part";
    EXPECT_TRUE(none->IsEmpty());
}

TEST_F(MakeScannerTest, LocalOptionsDecideWhichPartsAreTheGlobalOnes)
{
    Options()->SetUseGlobalLiteralScanner(true);
    Options()->SetUseGlobalRegexScanner(true);
    // S: project options. A: own options, case-insensitive, global parts asked
    // for. B: own options like the project's, other ignore characters.
    CProduction_T* s = Terminal(Head("S"), "WHILE");
    CProduction_T* a = Terminal(Head("A"), "WHILE");
    CProduction_T* b = Terminal(Head("B"), "WHILE");
    SetBody(Head("S"), {s, Call(Head("A")), Call(Head("B"))});
    SetBody(Head("A"), {a});
    SetBody(Head("B"), {b});
    Analyse({Head("S"), Head("A"), Head("B")});
    // All three positions get the same next set, so whatever differs between their scanners below
    // comes from the options of their rules and not from their tokens.
    for (CProduction_T* node : {s, a, b}) node->NextSetUnite(MakeBSet({Sym("WHILE"), Sym("ID")}));

    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    // One call on S is enough, because the walk follows the two calls into A and B.
    visitor(Head("S"));
    CMVScanner* global = m_store.GetGlobalScanner();
    ASSERT_TRUE(s->GetNextScanner() && a->GetNextScanner() && b->GetNextScanner());

    EXPECT_EQ(NextScanner(s)->GetIgnoreScanner(), global->GetIgnoreScanner());
    EXPECT_EQ(NextScanner(s)->GetLiteralScanner(), global->GetLiteralScanner());
    EXPECT_EQ(NextScanner(s)->GetRegexScanner(), global->GetRegexScanner());

    CMVScanner* inA = NextScanner(a);
    EXPECT_EQ(inA->GetIgnoreScanner(), global->GetIgnoreScanner()) << "same ignore characters";
    EXPECT_NE(inA->GetLiteralScanner(), global->GetLiteralScanner()) << "case differs";
    EXPECT_NE(inA->GetRegexScanner(), global->GetRegexScanner());
    EXPECT_TRUE(inA->GetIgnoreCase());
    // The project asks for global parts, but a rule that ignores case cannot use literals prepared
    // for exact case, so the flag on the scanner is off as well.
    EXPECT_FALSE(inA->GetUseGlobalLiteralScanner());

    CMVScanner* inB = NextScanner(b);
    ASSERT_NE(inB->GetIgnoreScanner(), nullptr);
    EXPECT_NE(inB->GetIgnoreScanner(), global->GetIgnoreScanner()) << "other characters";
    EXPECT_FALSE(inB->GetUseGlobalIgnore());
    // Parts are decided one by one: B's different ignore characters cost it the global ignore
    // part, but not the global literal part.
    EXPECT_EQ(inB->GetLiteralScanner(), global->GetLiteralScanner());
}

TEST_F(MakeScannerTest, TestingAllLiteralsOfTheGlobalPartTwoPositionsShareOneScanner)
{
    Options()->SetUseGlobalLiteralScanner(true);
    Options()->SetTestAllLiterals(true);
    CProduction_T* first = Terminal(Head("S"), "WHILE");
    CProduction_T* second = Terminal(Head("S"), "PLUS");
    // ID gives the global scanner a regex part the two positions do not have.
    SetBody(Head("S"), {first, second, Terminal(Head("S"), "ID")});
    Analyse({Head("S")});
    // The two sets have no token in common, {PLUS} and {WHILE}, so a shared scanner below cannot
    // come from equal sets.
    first->NextSetUnite(MakeBSet({Sym("PLUS")}));
    second->NextSetUnite(MakeBSet({Sym("WHILE")}));
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    visitor(Head("S"));
    ASSERT_NE(first->GetNextScanner(), nullptr);
    EXPECT_EQ(second->GetNextScanner(), first->GetNextScanner());
    // The shared scanner keeps the set of the position that asked first, {PLUS}, although second
    // expects WHILE. With all literals tested, the token set does not limit what is matched.
    EXPECT_EQ(DumpBSet(*NextScanner(first)->GetTokenSet()), DumpBSet(*first->GetNextSet()));

    // Without testing all literals each keeps the tokens of its position.
    Options()->SetTestAllLiterals(false);
    // This node is not in the body of S; MakeScanner needs only the node and the rule whose
    // options apply. The changed option takes effect although the visitor already exists, so
    // options are read for each request.
    CProduction_T* third = Terminal(Head("S"), "ID");
    third->NextSetUnite(MakeBSet({Sym("WHILE")}));
    visitor.MakeScanner(third, Head("S"));
    // With the option off the token set counts again: {WHILE} does not equal the {PLUS} of the
    // first scanner, so the request cannot end there.
    EXPECT_NE(third->GetNextScanner(), first->GetNextScanner());
    EXPECT_TRUE(NextScanner(third)->SameFirst(third->GetNextSet()));
}

TEST_F(MakeScannerTest, ARepeatedRequestFindsTheFirstEqualScannerAsTheSetsAreNow)
{
    // With the global literal part every position below has the same parts,
    // so their scanners differ by token set alone.
    Options()->SetUseGlobalLiteralScanner(true);
    CProduction_T* a = Terminal(Head("S"), "PLUS");
    CProduction_T* b = Terminal(Head("S"), "WHILE");
    CProduction_T* c = Terminal(Head("S"), "PLUS");
    CProduction_T* d = Terminal(Head("S"), "WHILE");
    // ID gives the global scanner a regex part the positions do not have.
    SetBody(Head("S"), {a, b, c, d, Terminal(Head("S"), "ID")});
    Analyse({Head("S")});
    // Here a has {PLUS}, while b, c and d have {PLUS, WHILE}. The first request files one scanner,
    // b's files a second, and c's finds that second one.
    a->NextSetUnite(MakeBSet({Sym("PLUS")}));
    for (CProduction_T* node : {b, c, d}) node->NextSetUnite(MakeBSet({Sym("PLUS"), Sym("WHILE")}));
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    visitor.MakeScanner(a, Head("S"));
    visitor.MakeScanner(b, Head("S"));
    ASSERT_NE(a->GetNextScanner(), nullptr);
    ASSERT_NE(b->GetNextScanner(), a->GetNextScanner());
    visitor.MakeScanner(c, Head("S"));
    EXPECT_EQ(c->GetNextScanner(), b->GetNextScanner()) << "the same request again";

    // The first scanner's borrowed set grows to the others' and the store
    // files the scanners again: the same request now finds the first one.
    a->NextSetUnite(MakeBSet({Sym("WHILE")}));
    // After the line above, a's set is {PLUS, WHILE} too, so two filed scanners are now equal. The
    // scanner borrows the node's set, so its contents changed while it was filed; refiling puts it
    // where a search by the new contents finds it.
    m_store.RefileScanners();
    visitor.MakeScanner(d, Head("S"));
    // The earlier of the two equal scanners wins. A remembered answer to the request c made would
    // have given b's scanner instead.
    EXPECT_EQ(d->GetNextScanner(), a->GetNextScanner());
}

TEST_F(MakeScannerTest, AnInclusionScannerTakesNoGlobalPartsAndIsAttached)
{
    Options()->SetUseGlobalLiteralScanner(true);
    Options()->SetUseGlobalRegexScanner(true);
    SetBody(Head("S"), {Terminal(Head("S"), "ID"), Terminal(Head("S"), "PLUS")});
    // X is not called from S. It has a literal and a pattern token of its own, so its scanner
    // needs a literal part that could be mistaken for the global one.
    SetBody(Head("X"), {Terminal(Head("X"), "WHILE"), Terminal(Head("X"), "NUM")});
    Analyse({Head("S"), Head("X")});
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    // The inclusion has to be registered before FindInclusion can return it.
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    CProduction_INCL* incl = m_store.FindInclusion("X");
    ASSERT_NE(incl, nullptr);
    visitor.MakeInclusionScanner(incl);
    CMVScanner* scanner = NextScanner(incl);
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->GetInclusion(), incl);
    EXPECT_EQ(scanner->GetInclusionScanner(), scanner) << "its own scanner, skipped by the runtime";
    EXPECT_TRUE(scanner->SameFirst(Head("X")->GetNextSet()));
    ASSERT_NE(scanner->GetLiteralScanner(), nullptr);
    EXPECT_NE(scanner->GetLiteralScanner(), m_store.GetGlobalLiteralScanner());
    // A set flag does not prove that the part is the global one: the check above has just shown a
    // separate literal part. Compare the pointers to find out.
    EXPECT_TRUE(scanner->GetUseGlobalLiteralScanner()) << "the flags follow the options";
    EXPECT_TRUE(scanner->GetUseGlobalRegexScanner());

    // This inclusion is built with a null link, so there is no rule to take a set from, and the
    // request ends in an internal error.
    CProduction_INCL orphan(0, nullptr, "Orphan", m_store.InclusionNumbers());
    EXPECT_EQ(WhatOf([&] { visitor.MakeInclusionScanner(&orphan); }),
              "Internal error : incl without link");
}

TEST_F(MakeScannerTest, SkipScannersStopAtTheSkipSetWithoutDynamicTokens)
{
    CProduction_T* before = Terminal(Head("S"), "PLUS");
    CProduction_SKIP* skip = Skip(Head("S"));
    CProduction_T* beforeDyn = Terminal(Head("S"), "PLUS");
    CProduction_SKIP* dynSkip = Skip(Head("S"));
    SetBody(Head("S"), {before, skip, Terminal(Head("S"), "WHILE"), beforeDyn, dynSkip,
                        Terminal(Head("S"), "NAME")});
    Analyse({Head("S")});
    // NAME is a dynamic token, so it has no fixed text to search for. Of {WHILE, NAME} only WHILE
    // can become part of the skip pattern.
    skip->SkipSetUnite(MakeBSet({Sym("WHILE"), Sym("NAME")}));
    skip->AltsSetUnite(MakeBSet({Sym("ID")}));
    dynSkip->SkipSetUnite(MakeBSet({Sym("NAME")}));
    // A node refers to its SKIP by symbol number, not by pointer; the scanner request looks the
    // SKIP up by that number.
    before->SetNextSkipSym(skip->GetSym());
    beforeDyn->SetNextSkipSym(dynSkip->GetSym());
    before->NextSetUnite(MakeBSet({Sym("WHILE")}));
    beforeDyn->NextSetUnite(MakeBSet({Sym("NAME")}));

    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    visitor.MakeScanner(before, Head("S"));
    visitor.MakeScanner(beforeDyn, Head("S"));
    CMVSkipScanner* stops = SkipScanner(before);
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops->GetName(), "e_skipscanner_0");
    EXPECT_EQ(stops->GetRegexText(), "(\\<while\\>)") << "both word anchors";
    EXPECT_EQ(stops->GetSkipNumber(), skip->GetSym());
    EXPECT_TRUE(stops->IsAlternative(Sym("ID")));
    // The dynamic token is removed from the SKIP node's own set, not just from the scanner, so
    // code that reads the set after this point no longer sees NAME.
    EXPECT_EQ(DumpBSet(skip->GetSkipSet()), DumpBSet(MakeBSet({Sym("WHILE")})));
    EXPECT_EQ(visitor.GetSkipScanner(skip->GetSym(), true, false), stops) << "one per SKIP";

    // A skip set of {NAME} alone has nothing left once the dynamic token is gone. The result is an
    // empty scanner, not null, so the SKIP is still represented at this position.
    CMVSkipScanner* empty = SkipScanner(beforeDyn);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty->GetRegexText(), "");

    // The number -1 means that no SKIP follows and gives null, while a number that belongs to no
    // SKIP is an internal error.
    EXPECT_EQ(visitor.GetSkipScanner(-1, true, false), nullptr);
    EXPECT_EQ(WhatOf([&] { visitor.GetSkipScanner(99, true, false); }),
              "Internal error : Skip token 99 not found");
}

TEST_F(MakeScannerTest, LookAheadBufferOptionDecidesWhichDynamicTokensAScannerTries)
{
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "LATokenBuffer on" : "LATokenBuffer off");
        Options()->SetUseLATokenBuffer(all);
        CProduction_T* t = Terminal(Head("S"), "PLUS");
        SetBody(Head("S"), {t, Terminal(Head("S"), "NAME"), Terminal(Head("S"), "OTHER")});
        Analyse({Head("S")});
        // NAME and OTHER are dynamic, ID is not. With the option on, the scanner tries both
        // dynamic tokens of the grammar; with it off, only NAME, the one in the next set. ID
        // appears in neither result.
        t->NextSetUnite(MakeBSet({Sym("NAME"), Sym("ID")}));
        CVisitorMakeScanner visitor(&m_project, &m_store);
        visitor.MakeGlobalScanners("S");
        visitor.MakeScanner(t, Head("S"));
        ASSERT_NE(t->GetNextScanner(), nullptr);
        EXPECT_EQ(DumpBSet(NextScanner(t)->GetDynSymnos()),
                  all ? DumpBSet(MakeBSet({Sym("NAME"), Sym("OTHER")}))
                      : DumpBSet(MakeBSet({Sym("NAME")})));
    }
}

TEST_F(MakeScannerTest, RulesReachedTwiceAreWalkedOncePerVisitor)
{
    CFakeCompilerProgress progress;
    progress.m_bContinue = false;  // nothing is built, so every visit asks again
    SetBody(Head("A"), {Terminal(Head("A"), "ID")});
    SetBody(Head("S"), {Call(Head("A")), Terminal(Head("S"), "PLUS"), Call(Head("A"))});
    Analyse({Head("S"), Head("A")});
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.SetProgress(&progress);
    visitor(Head("S"));
    const auto asks = [&] {
        return std::count(progress.m_vCalls.begin(), progress.m_vCalls.end(), "TestContinue");
    };
    // The walk asks at the first call, at ID inside A, at PLUS and at the second call. Entering A
    // again would add a fifth question.
    EXPECT_EQ(asks(), 4) << "two calls, PLUS, and ID once";
    EXPECT_TRUE(visitor.IsStopped());
    EXPECT_EQ(Head("S")->GetFirstChild()->GetNextScanner(), nullptr);
    CVisitorMakeScanner copy(visitor);
    copy(Head("S"));
    // The copy starts without the list of rules already walked, so it asks the same four questions
    // again: 4 + 4 = 8.
    EXPECT_EQ(asks(), 8) << "a copy walks for itself";
    visitor(Head("S"));
    EXPECT_EQ(asks(), 8) << "the first visitor knows S";
    // A null head is accepted and ignored; the test passes here simply by not crashing.
    visitor(nullptr);
}

TEST_F(MakeScannerTest, AnyTakesTheGlobalAnyScannerAndItsSkipScanner)
{
    CProduction_T* t = Terminal(Head("S"), "PLUS");
    CProduction_ANY* any = Any(Head("S"));
    SetBody(Head("S"), {t, any, Terminal(Head("S"), "WHILE")});
    Analyse({Head("S")}, MakeBSet({Sym("PLUS"), Sym("WHILE")}));
    ASSERT_TRUE(t->ExpectingAny());
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    visitor.MakeScanner(t, Head("S"));
    // No next set was put into t: for a node that expects ANY, the scanner comes from the store
    // and is not built from the node's tokens.
    EXPECT_EQ(t->GetNextScanner(), m_store.GetGlobalAnyScanner());
    EXPECT_EQ(t->GetSkipScanner(), nullptr) << "no skip symbol next";
}

TEST_F(MakeScannerTest, ExpectingAnyWithoutAnAnyScannerLeavesTheNodeWithoutScanners)
{
    // Nothing to read and nothing to ignore: the sub-grammar has no global scanners.
    Options()->SetIgnoreWhiteSpace(false);
    Options()->SetIgnoreCharsToOptions("");
    ASSERT_EQ(Options()->GetIgnoreChars(), "");
    CProduction_ANY* any = Any(Head("S"));
    CProduction_LINK* s = Head("S");
    SetBody(s, {any});
    Analyse({s});
    s->LeadingAny(false);  // as the ANY pass marks a head that starts with ANY
    s->SetParseState(CProduction_LINK::kStartParsed);
    // This confirms that the hand-made state really makes the head expect ANY; otherwise the null
    // scanners below would prove nothing.
    ASSERT_TRUE(s->ExpectingAny());
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeGlobalScanners("S");
    ASSERT_EQ(m_store.GetGlobalAnyScanner(), nullptr);
    visitor(s);
    EXPECT_EQ(s->GetNextScanner(), nullptr);
    EXPECT_EQ(s->GetSkipScanner(), nullptr);
    // The answer is true although no scanner was attached, so a caller has to check the node's
    // pointer as well.
    EXPECT_TRUE(visitor.MakeScanner(any, s));
    EXPECT_EQ(any->GetNextScanner(), nullptr);
    EXPECT_EQ(any->GetSkipScanner(), nullptr);
}

TEST_F(MakeScannerTest, APlainNodeMustNotBeVisited)
{
    CVisitorMakeScanner visitor(&m_project, &m_store);
    // A bare base node stands for a node kind without handling of its own. Visiting one raises an
    // error, so such a kind is noticed and not silently left without scanners.
    CProduction plain;
    EXPECT_EQ(WhatOf([&] { visitor.Visit(&plain, Head("S")); }), "must not be called");
}

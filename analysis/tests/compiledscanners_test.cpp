// The scanner construction on grammars compiled from rule texts: the next
// sets, skip sets and token sets are those the analysis computed, so these
// suites show what the construction makes of a real compilation's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tests/compile_fixture.h"
#include "analysis/visitormakescanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "grammar/production_incl.h"
#include "project/mvtokenerror.h"
#include "tests/support/bset_dump.h"

namespace {

// Compiles small grammars with the fixture's Load and Compile, then checks the scanners the
// construction hangs on heads and nodes: which parts they carry, which of them are the
// sub-grammar's global ones, and where none is made. Load sets the project options to defaults, so
// a test changes them between Load and Compile. ScannerOf(rule, i) reads what follows node i,
// counted from 0 in the rule's body; the scanner for a start rule's first token hangs on its head.
// Tests that need several projects in one body give each an SCompileRun, with a store and errors
// of its own.
const TokenDefs kTokens = {
    {"KW", "while"},       {"ID", "[a-z]+"},       {"NUM", "[0-9]+"},
    {"NAME", "{DYNAMIC}"}, {"OTHER", "{DYNAMIC}"},
};

using CompiledScannersTest = CompileFixture;

// A compile store's walk stops where the progress says so, while the
// analysis goes on.
class CStoppingWalk : public CFakeCompilerProgress {
public:
    // Counts as one question even when the answer is no, so a test can tell how many positions the
    // walk came to while nothing was being built.
    bool TestContinue() override
    {
        m_vCalls.push_back("TestContinue");
        return !m_bStopWalk;
    }
    // False lets the walk go on; a test may flip it between two walks that share this progress.
    bool m_bStopWalk = false;
};

}  // namespace

// Pins the registration order through the generated names: number 0 of each kind goes to the
// global scanner and its parts, and the walk counts on from 1.
TEST_F(CompiledScannersTest, GlobalScannersAreRegisteredFirstAndTheAnyQueryFindsTheGlobalOne)
{
    // KW has a plain text and "+" is quoted, so both are literals, while ID and NUM are patterns.
    // Each position thus needs one kind of part: the head KW, node 0 ID, node 1 "+", node 2 NUM.
    Load(kTokens, {{"S", "KW ID \"+\" NUM"}});
    ASSERT_TRUE(Compile("S"));
    CMVScanner* global = m_store.GetGlobalScanner();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetName(), "e_scanner_0");
    EXPECT_EQ(m_store.GetGlobalAnyScanner(), global) << "its parts equal the global scanner's";
    ASSERT_NE(global->GetLiteralScanner(), nullptr);
    ASSERT_NE(global->GetRegexScanner(), nullptr);
    ASSERT_NE(global->GetIgnoreScanner(), nullptr);
    EXPECT_EQ(global->GetLiteralScanner()->GetName(), "e_litscanner_0");
    EXPECT_EQ(global->GetRegexScanner()->GetName(), "e_rgxscanner_0");
    EXPECT_EQ(global->GetIgnoreScanner()->GetName(), "e_igncharscanner_0");
    // The global scanner's first set is every token the sub-grammar uses, not the set of one
    // position; the next check spells it out as four symbols. NAME and OTHER are in the project
    // but not in S, so they are absent.
    EXPECT_TRUE(global->SameFirst(&m_store.GetAllSubTokensSet()));
    EXPECT_EQ(DumpBSet(m_store.GetAllSubTokensSet()),
              DumpBSet(MakeBSet({Sym("KW"), Sym("ID"), Sym("\"+\""), Sym("NUM")})));

    // Then, in the order of the walk, the start rule's head (its first
    // token) and each position; the last one expects nothing within S and
    // keeps only the ignore part.
    ASSERT_NE(Head("S")->GetNextScanner(), nullptr);
    EXPECT_EQ(NextScanner(Head("S"))->GetName(), "e_scanner_1");
    EXPECT_TRUE(NextScanner(Head("S"))->SameFirst(Head("S")->GetNextSet()));
    std::vector<std::string> names;
    names.reserve(4);
    // Node i gets e_scanner_(i+2), as 0 is the global scanner and 1 the head's. A change in the
    // order of the walk shows up here.
    for (int i = 0; i < 4; ++i) names.push_back(ScannerOf("S", i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"e_scanner_2", "e_scanner_3", "e_scanner_4",
                                               "e_scanner_5"}));
    EXPECT_TRUE(ScannerOf("S", 3)->IsGlobal());
    // Each part key once: the literals {KW} and {"+"}, the patterns {ID} and {NUM}.
    ASSERT_NE(NextScanner(Head("S"))->GetLiteralScanner(), nullptr);
    ASSERT_NE(ScannerOf("S", 1)->GetLiteralScanner(), nullptr);
    ASSERT_NE(ScannerOf("S", 0)->GetRegexScanner(), nullptr);
    ASSERT_NE(ScannerOf("S", 2)->GetRegexScanner(), nullptr);
    // Part numbers run per kind and not per scanner: the head's {KW} is literal part 1, and the
    // next new literal set, {"+"}, is 2 although two positions lie between them.
    EXPECT_EQ(NextScanner(Head("S"))->GetLiteralScanner()->GetName(), "e_litscanner_1");
    EXPECT_EQ(ScannerOf("S", 1)->GetLiteralScanner()->GetName(), "e_litscanner_2");
    EXPECT_EQ(ScannerOf("S", 0)->GetRegexScanner()->GetName(), "e_rgxscanner_1");
    EXPECT_EQ(ScannerOf("S", 2)->GetRegexScanner()->GetName(), "e_rgxscanner_2");
}

// The end of input has no text to match, so a position that expects only EOF has a literal part
// without literals and no pattern part at all.
TEST_F(CompiledScannersTest, APositionBeforeAnExplicitEofGetsNoRegexPart)
{
    Load(kTokens, {{"S", "ID A"}, {"A", "NUM EOF"}});
    ASSERT_TRUE(Compile("S"));
    // Node 0 of A is NUM, so this is the scanner used after NUM, where the written EOF is next.
    CMVScanner* beforeEof = ScannerOf("A", 0);
    ASSERT_NE(beforeEof, nullptr);
    EXPECT_EQ(DumpBSet(*Node("A", 0)->GetNextSet()), DumpBSet(MakeBSet({morva::kTokenEof})));
    EXPECT_EQ(beforeEof->GetRegexScanner(), nullptr);
    ASSERT_NE(beforeEof->GetLiteralScanner(), nullptr);
    EXPECT_TRUE(beforeEof->GetLiteralScanner()->IsEmpty()) << "EOF alone";
    // The position before NUM keeps its pattern part.
    ASSERT_NE(ScannerOf("S", 0), nullptr);
    EXPECT_NE(ScannerOf("S", 0)->GetRegexScanner(), nullptr);
}

// An empty ignore pattern must be refused with an error that tells where it was set: number 45
// with no rule name for the project's pattern, 46 with the rule's name for a local one.
TEST_F(CompiledScannersTest, AnEmptyIgnorePatternNamesNoToken)
{
    struct Row {
        const char* what;
        bool projectPattern;  // the project's ignore text is an empty pattern
        uint32_t ruleWord;    // A's option word
        // The expected message number and rule name.
        std::pair<int32_t, std::string> error;
    };
    const Row rows[] = {
        {"the project's pattern", true, 0, {45, ""}},
        {"a rule's own pattern",
         false,
         kLocal | kCaseSensitive | kSeparated | kIgnoreRegex,
         {46, "A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SCompileRun run;
        // With option word 0 rule A has no local options, so in the first row only the project's
        // pattern can fail; in the second the pattern bit comes with an empty ignore text.
        run.Load(kTokens, {{"S", "KW A"}, {"A", "ID", row.ruleWord, "", ""}});
        if (row.projectPattern) {
            run.Options()->SetUseIgnoreRegex(true);
            run.Options()->SetIgnoreCharsToOptions("");
        }
        // No row expects -1, so a run that throws nothing fails the comparison below.
        std::pair<int32_t, std::string> error{-1, ""};
        try {
            // The result is not looked at: Compile lets construction exceptions through, and the
            // exception is what is under test.
            run.Compile("S");
        } catch (const CMVTokenError& e) {
            EXPECT_EQ(e.GetPage(), 25);
            // Searching backwards from position 0 can only match at the start, so this checks the
            // prefix and leaves the rest of the text open.
            EXPECT_EQ(e.GetString().rfind("Error in ignore scanner: ", 0), 0u) << e.GetString();
            error = {e.IDS(), e.GetRulename()};
        }
        EXPECT_EQ(error, row.error);
    }
}

// A rule may ask for the global parts and still get its own, when its options differ in a way that
// changes what the part matches.
TEST_F(CompiledScannersTest, LocalOptionsDecideWhichPartsAreTheGlobalOnes)
{
    // S: no local options. A: own options, case-insensitive, asks for the
    // global parts. B: own options like the project's, other ignore characters.
    Load(kTokens,
         {{"S", "KW A B"},
          {"A", "KW ID KW", kLocal | kSeparated | kGlobalLiterals | kGlobalRegexs, "\t ", ""},
          {"B", "KW ID KW", kLocal | kCaseSensitive | kSeparated | kGlobalLiterals | kGlobalRegexs,
           "#", ""}});
    // The project switches serve S, which has no local options; A and B ask through the bits of
    // their own option words.
    Options()->SetUseGlobalLiteralScanner(true);
    Options()->SetUseGlobalRegexScanner(true);
    ASSERT_TRUE(Compile("S"));
    CMVScanner* global = m_store.GetGlobalScanner();
    ASSERT_NE(global, nullptr);

    // What follows S's KW is the first token of A, again KW, so only a literal part is needed
    // here.
    CMVScanner* inS = ScannerOf("S", 0);
    EXPECT_EQ(inS->GetIgnoreScanner(), global->GetIgnoreScanner());
    EXPECT_EQ(inS->GetLiteralScanner(), global->GetLiteralScanner());
    EXPECT_EQ(inS->GetRegexScanner(), nullptr) << "no pattern token after S's KW";

    const struct {
        const char* rule;
        // True where the rule must have a part different from the global one. A's ignore text
        // holds the same blank and tab as the project's, so that part is shared, but ignoring case
        // rules out the global literals and patterns. B keeps case and differs only in its ignore
        // characters.
        bool ownIgnore, ownLiteral, ownRegex, ignoreCase;
    } rows[] = {
        {"A", false, true, true, true},
        {"B", true, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        // Two positions are needed: the one before ID has the pattern part to compare, the one
        // before KW the literal part.
        CMVScanner* first = ScannerOf(row.rule, 0);   // before ID
        CMVScanner* second = ScannerOf(row.rule, 1);  // before KW
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first->GetIgnoreScanner(), nullptr);
        EXPECT_EQ(first->GetIgnoreScanner() != global->GetIgnoreScanner(), row.ownIgnore);
        EXPECT_EQ(first->GetUseGlobalIgnore(), !row.ownIgnore);
        ASSERT_NE(first->GetRegexScanner(), nullptr);
        EXPECT_EQ(first->GetRegexScanner() != global->GetRegexScanner(), row.ownRegex);
        ASSERT_NE(second->GetLiteralScanner(), nullptr);
        EXPECT_EQ(second->GetLiteralScanner() != global->GetLiteralScanner(), row.ownLiteral);
        // The flag is asked of the scanner before ID, although the literal part itself was
        // compared on the one before KW.
        EXPECT_EQ(first->GetUseGlobalLiteralScanner(), !row.ownLiteral);
        EXPECT_EQ(first->GetIgnoreCase(), row.ignoreCase);
    }
}

// When every global literal is tested, positions that expect different literals need the same
// parts and so can share one scanner; otherwise each keeps its own scanner, though the literal
// part is still the global one.
TEST_F(CompiledScannersTest, TestingAllGlobalLiteralsTwoPositionsShareOneScanner)
{
    for (bool testAll : {true, false}) {
        SCOPED_TRACE(testAll ? "all literals" : "the literals of the position");
        SCompileRun run;
        run.Load(kTokens, {{"S", "KW \"+\" \"-\" ID"}});
        run.Options()->SetUseGlobalLiteralScanner(true);
        run.Options()->SetTestAllLiterals(testAll);
        ASSERT_TRUE(run.Compile("S"));
        CMVScanner* head = NextScanner(run.Head("S"));  // before KW
        CMVScanner* first = run.ScannerOf("S", 0);      // before "+"
        CMVScanner* second = run.ScannerOf("S", 1);     // before "-"
        ASSERT_NE(head, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first == head, testAll);
        EXPECT_EQ(second == head, testAll);
        // A shared scanner keeps the first set of the position that created it, here {KW} from the
        // head, even though it also serves the positions before "+" and "-".
        EXPECT_TRUE(head->SameFirst(run.Head("S")->GetNextSet())) << "the first one's set";
        EXPECT_NE(run.ScannerOf("S", 2), head) << "ID needs a pattern part";
        // Holds in both runs: the option decides whether the scanners are shared, not which
        // literal part they use.
        EXPECT_EQ(first->GetLiteralScanner(), run.m_store.GetGlobalLiteralScanner());
        EXPECT_EQ(second->GetLiteralScanner(), run.m_store.GetGlobalLiteralScanner());
    }
}

// S names X as its local inclusion, so X becomes a sub-grammar of its own, and the scanner for its
// start is attached to the positions of S.
TEST_F(CompiledScannersTest, AnInclusionScannerTakesNoGlobalPartsAndIsAttached)
{
    Load(kTokens,
         {{"S", "ID \"+\"", kLocal | kCaseSensitive | kSeparated | kGlobalLiterals | kGlobalRegexs,
           "\t ", "X"},
          {"X", "KW \"-\" NUM"}});
    Options()->SetUseGlobalLiteralScanner(true);
    Options()->SetUseGlobalRegexScanner(true);
    // Load switches the look-ahead buffer on, and the fixture gives up on a local inclusion while
    // it is on, so Compile would return false without this line.
    Options()->SetUseLATokenBuffer(false);
    ASSERT_TRUE(Compile("S"));
    CProduction_INCL* incl = m_store.FindInclusion("X");
    ASSERT_NE(incl, nullptr);
    CMVScanner* scanner = NextScanner(incl);
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->GetInclusion(), incl);
    EXPECT_EQ(scanner->GetInclusionScanner(), scanner) << "its own, skipped by the runtime";
    EXPECT_TRUE(scanner->SameFirst(Head("X")->GetNextSet()));
    EXPECT_TRUE(scanner->GetUseGlobalLiteralScanner()) << "the flags follow the options";
    EXPECT_TRUE(scanner->GetUseGlobalRegexScanner());

    // S and X each have global parts, so X is made the actual sub-grammar before the store is
    // asked for them.
    ASSERT_TRUE(m_store.SetActualSubData("X", systype::kInclusion));
    // X's start expects KW only; X's global literal part holds "-" too.
    ASSERT_NE(scanner->GetLiteralScanner(), nullptr);
    EXPECT_NE(scanner->GetLiteralScanner(), m_store.GetGlobalLiteralScanner());
    EXPECT_EQ(scanner->GetRegexScanner(), nullptr);
    // Inside X the global parts are X's own.
    EXPECT_EQ(ScannerOf("X", 1)->GetRegexScanner(), m_store.GetGlobalRegexScanner());
    // After X's KW comes "-". X has no local options, so this inner position follows the project
    // switches and takes the global part, unlike the scanner for X's start.
    EXPECT_EQ(ScannerOf("X", 0)->GetLiteralScanner(), m_store.GetGlobalLiteralScanner());
    // Every position of S tries X first.
    EXPECT_EQ(ScannerOf("S", 0)->GetInclusion(), incl);
    // The position after the last node of S counts too, although nothing follows it within the
    // rule.
    EXPECT_EQ(ScannerOf("S", 1)->GetInclusion(), incl);
    // X names no inclusion itself, so its own positions do not try X again.
    EXPECT_EQ(ScannerOf("X", 0)->GetInclusion(), nullptr);
}

// A skip scanner hangs on the node before the SKIP and searches for the tokens that may end the
// skipping; a dynamic token has no fixed text to search for.
TEST_F(CompiledScannersTest, SkipScannersStopAtTheSkipSetWithoutDynamicTokens)
{
    Load(kTokens, {{"S", "\"+\" SKIP KW \"-\" SKIP NAME"}});
    ASSERT_TRUE(Compile("S"));
    CProduction* skip = Node("S", 1);
    // Node 0 is "+", the node before the first SKIP, whose skipping ends at KW.
    CMVSkipScanner* stops = SkipScanner(Node("S", 0));
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops->GetName(), "e_skipscanner_0");
    EXPECT_EQ(stops->GetRegexText(), "(\\<while\\>)") << "both word anchors";
    // The skip number is the symbol of the SKIP node itself, which ties the scanner to that SKIP.
    EXPECT_EQ(stops->GetSkipNumber(), skip->GetSym());
    EXPECT_FALSE(stops->empty());

    CMVSkipScanner* dynamicOnly = SkipScanner(Node("S", 3));
    ASSERT_NE(dynamicOnly, nullptr);
    EXPECT_NE(dynamicOnly, stops);
    // The second SKIP ends only at NAME, a dynamic token, so the scanner exists but has nothing to
    // search for.
    EXPECT_TRUE(dynamicOnly->empty());
    EXPECT_EQ(dynamicOnly->GetRegexText(), "");
    EXPECT_EQ(Node("S", 2)->GetSkipScanner(), nullptr) << "no SKIP after KW";
}

// With the look-ahead buffer on, every scanner tries all dynamic tokens of the sub-grammar; with
// it off, only those its own position expects.
TEST_F(CompiledScannersTest, LookAheadBufferOptionDecidesWhichDynamicTokensAScannerTries)
{
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "LATokenBuffer on" : "LATokenBuffer off");
        SCompileRun run;
        run.Load(kTokens, {{"S", "\"+\" NAME OTHER ID"}});
        run.Options()->SetUseLATokenBuffer(all);
        ASSERT_TRUE(run.Compile("S"));
        // Hides the fixture's Sym on purpose: the numbers must come from the store of this run, as
        // the fixture's own store has compiled nothing here.
        auto Sym = [&](const char* name) { return run.Sym(name); };
        // With the buffer off, node 0 is followed by NAME, node 1 by OTHER and node 2 by ID, which
        // is not dynamic, so its set is empty.
        const std::vector<std::pair<int, CBSet>> rows = {
            {0, all ? MakeBSet({Sym("NAME"), Sym("OTHER")}) : MakeBSet({Sym("NAME")})},
            {1, all ? MakeBSet({Sym("NAME"), Sym("OTHER")}) : MakeBSet({Sym("OTHER")})},
            {2, all ? MakeBSet({Sym("NAME"), Sym("OTHER")}) : CBSet()},
        };
        for (const auto& row : rows) {
            CMVScanner* scanner = run.ScannerOf("S", row.first);
            ASSERT_NE(scanner, nullptr) << row.first;
            EXPECT_EQ(DumpBSet(scanner->GetDynSymnos()), DumpBSet(row.second)) << row.first;
        }
        // The global scanner holds both dynamic tokens whatever the option says.
        EXPECT_EQ(DumpBSet(run.m_store.GetGlobalScanner()->GetDynSymnos()),
                  DumpBSet(MakeBSet({Sym("NAME"), Sym("OTHER")})));
    }
}

// Each visitor remembers the rules it has walked, so A, called twice, has its body visited once,
// and a second walk of S by the same visitor does nothing.
TEST_F(CompiledScannersTest, RulesReachedTwiceAreWalkedOncePerVisitor)
{
    CStoppingWalk progress;
    Load(kTokens, {{"S", "A \"+\" A"}, {"A", "ID"}});
    // Compile then ends after the analysis, which leaves the next sets ready and the nodes without
    // scanners for the visitors below.
    m_bBuildScanners = false;
    ASSERT_TRUE(Compile("S"));
    // Compile skipped this step along with the walk, so the test does it before any visitor runs.
    CVisitorMakeScanner(&m_project, &m_store).MakeGlobalScanners("S");
    progress.m_bStopWalk = true;  // nothing is built, so every position asks
    progress.m_vCalls.clear();
    const auto asks = [&] {
        return std::count(progress.m_vCalls.begin(), progress.m_vCalls.end(), "TestContinue");
    };
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.SetProgress(&progress);
    visitor(Head("S"));
    EXPECT_EQ(asks(), 5) << "S's head, two calls, \"+\", and ID once";
    EXPECT_TRUE(visitor.IsStopped());
    // The copy asks the same progress without being given one, but not the list of walked rules:
    // it makes five questions of its own.
    CVisitorMakeScanner copy(visitor);
    copy(Head("S"));
    EXPECT_EQ(asks(), 10) << "a copy walks for itself";
    visitor(Head("S"));
    EXPECT_EQ(asks(), 10) << "the first visitor knows S";

    progress.m_bStopWalk = false;
    // A new visitor is needed because the first one would pass over S as already walked.
    CVisitorMakeScanner builder(&m_project, &m_store);
    builder.SetProgress(&progress);
    builder(Head("S"));
    EXPECT_FALSE(builder.IsStopped());
    for (CProduction* node : {Node("S", 0), Node("S", 1), Node("S", 2), Node("A", 0)})
        EXPECT_NE(node->GetNextScanner(), nullptr) << node->GetGenName();
    // Node 0 is the call of A, so its scanner reads what comes after the return from A.
    ASSERT_NE(ScannerOf("S", 0)->GetLiteralScanner(), nullptr) << "\"+\" after the first call";
    EXPECT_TRUE(ScannerOf("S", 0)->SameFirst(Node("S", 0)->GetNextSet()));
}

// A position that expects ANY takes the store's scanner for it instead of one built from its own
// next set.
TEST_F(CompiledScannersTest, AnyTakesTheGlobalAnyScanner)
{
    Load(kTokens, {{"S", "\"+\" ANY ID"}});
    ASSERT_TRUE(Compile("S"));
    ASSERT_TRUE(Node("S", 0)->ExpectingAny());
    ASSERT_NE(m_store.GetGlobalAnyScanner(), nullptr);
    EXPECT_EQ(ScannerOf("S", 0), m_store.GetGlobalAnyScanner());
    EXPECT_EQ(Node("S", 0)->GetSkipScanner(), nullptr) << "ANY, not a SKIP, comes next";
    ASSERT_NE(ScannerOf("S", 1), nullptr);
    EXPECT_NE(ScannerOf("S", 1), m_store.GetGlobalAnyScanner()) << "ID only after ANY";
}

TEST_F(CompiledScannersTest, ExpectingAnyWithoutTokensLeavesTheNodeWithoutScanners)
{
    // Only EOF to read and nothing to ignore: the sub-grammar has no global
    // scanners, so the position before ANY finds no ANY scanner.
    Load({}, {{"S", "EOF ANY"}});
    // White space and the ignore text are switched off separately, and both must go, or an ignore
    // part would remain.
    Options()->SetIgnoreWhiteSpace(false);
    Options()->SetIgnoreCharsToOptions("");
    ASSERT_TRUE(Compile("S"));
    ASSERT_EQ(m_store.GetGlobalAnyScanner(), nullptr);
    CProduction* first = Node("S", 0);
    ASSERT_TRUE(first->ExpectingAny());
    EXPECT_EQ(first->GetNextScanner(), nullptr);
    EXPECT_EQ(first->GetSkipScanner(), nullptr);
    // The start reads EOF with a scanner of its own.
    ASSERT_NE(Head("S")->GetNextScanner(), nullptr);
    EXPECT_TRUE(NextScanner(Head("S"))->SameFirst(Head("S")->GetNextSet()));
}

TEST_F(CompiledScannersTest, EveryNodeBeforeABreakOrExitGetsItsBreakSymbolAndNoOtherNodeDoes)
{
    // A loop or alternatives node from which a BREAK or EXIT is met before
    // any token, however deep in its chains, takes that jump's symbol; a
    // call never looks into its rule, a loop nested in a loop not into its
    // body, and a rule without BREAK or EXIT gives none of its nodes one.
    Load(kTokens, {{"S", "( BREAK | ID )* A B C D KW"},
                   {"A", "( EXIT OK | NUM )"},
                   {"B", "( ID ( BREAK | NUM )* )* KW"},
                   {"C", "( IF ( xState.ConfigParam() == \"q\" ) BREAK ELSE NUM END )* ID"},
                   {"D", "NUM ( ID | KW )* ( NUM )?"}});
    ASSERT_TRUE(Compile("S")) << ::testing::PrintToString(Diagnostics());
    // The body of B's outer loop is the chain ID, nested loop, so the nested loop is the sibling
    // of the first child.
    CProduction* innerLoop = Node("B", 0)->GetFirstChild()->GetNextSibling();
    ASSERT_NE(innerLoop, nullptr);
    struct SCase {
        const char* name;
        CProduction* node;
        // The symbol of the jump, which tells BREAK from EXIT OK, or -1 for a node that has none.
        int32_t breakSym;
    };
    const SCase cases[] = {
        {"a loop with a BREAK alternative", Node("S", 0), morva::kTokenBreak},
        {"a call of a rule with EXIT", Node("S", 1), -1},
        {"alternatives with EXIT OK", Node("A", 0), morva::kTokenExitOk},
        {"a loop whose nested loop breaks", Node("B", 0), -1},
        {"the nested loop", innerLoop, morva::kTokenBreak},
        {"a loop with a BREAK in an IF", Node("C", 0), morva::kTokenBreak},
        {"the token after it", Node("C", 1), -1},
        {"no BREAK in the rule: its token", Node("D", 0), -1},
        {"no BREAK in the rule: its loop", Node("D", 1), -1},
        {"no BREAK in the rule: its option", Node("D", 2), -1},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.node->GetBreakSym(), test.breakSym);
    }
}

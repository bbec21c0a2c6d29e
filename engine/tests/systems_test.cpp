// The systems of a compilation over a compile store filled directly: rule
// texts parsed into sub-grammars made with the store's own operations, then
// the engine's symbol sets, scanners, overlap warnings, inclusion scanners
// and token errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compiler/codata.h"
#include "compiler/mvscanner.h"
#include "engine/engine.h"
#include "engine/notationlease.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/language.h"
#include "foundation/whaterror.h"
#include "grammar/production_incl.h"
#include "grammar/prodtypes.h"
#include "grammar/production_link.h"
#include "foundation/continuefunction.h"
#include "interpreter/mv_mverror.h"
#include "notation/productionparser.h"
#include "persistence/optionsprod.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/mvtokenerror.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "tests/support/fake_progress.h"
#include "tests/support/language_guard.h"
#include "tests/support/projectsource.h"
#include "tests/support/thrown_root.h"

namespace {

using kiv_engine_test::Dump;
using kiv_engine_test::SEngineSetup;

// This bit marks a rule's own option word as the one in force. Alone it means "local options with
// every other bit clear", which is how rows below switch a warning off for a single rule while the
// project has it on.
constexpr uint32_t kLocal = OptionMask(EProdOption::UseLocalOptions);
// The number is looked up through the engine's GetString, so the title that FirstPasses searches
// for is the text in the current language.
constexpr int32_t kFirstSetsTitle = 49;  // engine message: the analysis computes FIRST sets

// A production: name, rule text, local option word, local inclusion.
struct SRule {
    // The defaults let a row give just name and text, as in {"S", "\"a\""}: option word 0, so the
    // project's options apply, and no inclusion of its own.
    SRule(std::string n, std::string t, uint32_t o = 0, std::string i = "")
        : name(std::move(n)), text(std::move(t)), options(o), inclusion(std::move(i))
    {}
    std::string name;
    std::string text;
    uint32_t options;
    std::string inclusion;
};

// A test calls Load first, then Main, then the helpers for further sub-grammars, and last the
// engine step it examines. The helpers are public because the rows' lambdas call them through a
// SystemsTest&, and the class a TEST_F makes may not reach protected members of its base through
// such a reference.
class SystemsTest : public ::testing::Test {
public:
    // Expected diagnostics are compared as full English texts, so the language is fixed here. The
    // guard member is constructed before this body runs and therefore before the language changes.
    SystemsTest() { SetCurrentLanguage(ELanguage::English); }

    // Reads a project with the regex token ident, the (name, definition)
    // `tokens` and `rules`; `options` then sets the project options.
    void Load(const std::vector<SRule>& rules,
              const std::function<void(COptionsProjectGlobal&)>& options = nullptr,
              const std::vector<std::pair<std::string, std::string>>& tokens = {})
    {
        SProjectFile file;
        SProjectElement ident;
        ident.key = ident.fields.name = "ident";
        ident.fields.text = "[a-z]+";
        file.tokens.push_back(ident);
        // These extra tokens are only defined. A rule or an ignore pattern has to name one before
        // its pattern matters.
        for (const auto& [name, definition] : tokens) {
            SProjectElement token;
            token.key = token.fields.name = name;
            token.fields.text = definition;
            file.tokens.push_back(token);
        }
        for (const SRule& rule : rules)
            file.productions.push_back(
                kiv_engine_test::Head(rule.name, rule.text, rule.options, rule.inclusion));
        // The old setup goes first and the recorded calls are emptied before the new engine
        // exists. Tests that call Load once per row thus start with an unfilled store, and
        // FirstPasses counts the current row alone.
        m_setup.reset();
        m_progress.m_vCalls.clear();
        m_setup = std::make_unique<SEngineSetup>(file);
        Engine().SetProgress(nullptr, &m_progress, nullptr);
        // This step works out the definition texts and does not yet report a pattern that cannot
        // compile: the unbalanced "ws" of TokenErrorsBecomeDiagnostics passes the check on the
        // next line and is reported only when a scanner needs it.
        ComputeAllRegexTexts(Project().GetTokensBegin(), Project().GetTokensEnd(), Errors(), true);
        // A fatal assertion in a helper leaves just the helper. The test body runs on, so after a
        // failure here the options are not set and later failures may be mere consequences.
        ASSERT_EQ(Errors().GetErrorCount(), 0) << Dump(Errors());
        // The options have to be in place before Main and the other helpers run, since the parsers
        // lent to each rule are set up from the project's options.
        if (options) options(*Project().GetProjectOptions());
    }

    // This and the accessors below dereference m_setup, so they are usable only after Load.
    CEngine_Cl& Engine() { return *m_setup->engine; }
    CCoData& Store() { return Engine().GetCoData(); }
    CMVErrorData& Errors() { return m_setup->errors; }
    CMVApplData& Project() { return *m_setup->project; }
    CProduction_LINK* Head(const std::string& name) { return Project().FindProduction(name); }

    // ---- the sub-grammars, as the compile driver makes them (the rows of
    // a table call these) ----
    // The main sub-grammar from `start` with the productions `rules`.
    void Main(const std::string& start, const std::vector<std::string>& rules)
    {
        // InitParserData sets up the main sub-grammar, which then takes the rules Fill registers.
        // It has to come before the other helpers: Inclusion, for one, asks the store for the main
        // start rule's name.
        Engine().InitParserData(Head(start));
        Fill(start, rules, false);
    }
    // An inclusion sub-grammar, asked for while the main one is actual.
    void Inclusion(const std::string& start, const std::vector<std::string>& rules)
    {
        // The sub-grammar filled last stays the actual one, so the main one is selected again
        // before the inclusion is announced. The new sub-grammar is then created and made actual,
        // because Fill registers into whichever is actual.
        Store().SetActualSubData(Store().GetMainStartRulename(), systype::kMain);
        Store().AddStartProdForInclusion(Head(start));
        ASSERT_TRUE(Store().NewSubDataForInclusion(start));
        ASSERT_TRUE(Store().SetActualSubData(start, systype::kInclusion));
        Fill(start, rules, false);
    }
    // Same three steps as for the other extra sub-grammars: announce the start production, create
    // its data, make it actual. Only here does Fill tell the parser that the text belongs to a
    // look-ahead.
    void LookAhead(const std::string& start, const std::vector<std::string>& rules)
    {
        ASSERT_TRUE(Store().AddLookAheadStartProd(start));
        ASSERT_TRUE(Store().NewSubDataForLookAhead(Head(start)));
        ASSERT_TRUE(Store().SetActualSubData(start, systype::kLookAhead));
        Fill(start, rules, true);
    }
    // For a start production that script code calls. It differs from LookAhead in the system type
    // and in parsing the rules as ordinary text.
    void UsedByItp(const std::string& start, const std::vector<std::string>& rules)
    {
        ASSERT_TRUE(Store().AddStartProdUsedByItp(start));
        ASSERT_TRUE(Store().NewSubDataUsedByItp(Head(start)));
        ASSERT_TRUE(Store().SetActualSubData(start, systype::kUsedByItp));
        Fill(start, rules, false);
    }

protected:
    // How often the analysis showed the title of its FIRST pass: once per
    // analysed system.
    long FirstPasses()
    {
        // The fake progress records a call as its name, a blank and the argument. The comparison
        // is for the whole string, so titles of other passes are not counted.
        const std::string title = "SetSubProcTitle " + Engine().GetString(kFirstSetsTitle);
        return std::count(m_progress.m_vCalls.begin(), m_progress.m_vCalls.end(), title);
    }

    // Every terminal and call below `head` (not into called rules) has a scanner.
    static bool AllNodesHaveScanners(CProduction_LINK* head)
    {
        // Walks the first level of nodes only and does not look at the scanner of `head` itself;
        // tests check that separately. A head without children gives true, so the answer says
        // something only for a rule that has been parsed.
        for (CProduction* node = head->GetFirstChild(); node; node = node->GetNextSibling())
            if (!node->GetNextScanner()) return false;
        return true;
    }

    // The order of these members matters: they are destroyed from last to first, so the engine
    // inside m_setup is gone before the progress object it points to, and the language guard goes
    // last.
    CLanguageGuard m_language;
    CFakeCompilerProgress m_progress;  // the engine's compiler progress
    std::unique_ptr<SEngineSetup> m_setup;

private:
    // Registers and parses the rules in the actual sub-grammar, as the
    // compile driver does; a rule another sub-grammar holds is an overlap.
    void Fill(const std::string& start, const std::vector<std::string>& rules, bool lookAhead)
    {
        // The order of the names is the order of registration. A rule listed in two sub-grammars
        // belongs first to the one filled first, which is the one the overlap warnings name.
        for (const std::string& name : rules) {
            CProduction_LINK* head = Head(name);
            ASSERT_NE(head, nullptr) << name;
            // A symbol number other than 0 means an earlier registration. With Main("S", {"S",
            // "X"}) followed by Inclusion("X", {"X"}), the second Fill finds X numbered and
            // records the overlap. The question has to be asked before Register, or a new rule
            // could no longer be told from a known one.
            if (head->GetSym() != 0) Store().AddOverlap(head);
            Store().Register(head);
            // The text is parsed as the engine parses it: with the parsers lent.
            const CNotationLease lease(Store(), *Engine().GetProject()->GetProjectOptions());
            // The lease is a local of the loop body, so it covers exactly this parse and ends
            // before the next rule is registered.
            ASSERT_TRUE(head->ParseText(morva::CProductionParser::Instance(), &Errors(), lookAhead))
                << name << Dump(Errors());
        }
        // The start production is marked as parsed only after the whole list went through; a
        // failed assertion in the loop returns before this.
        Head(start)->SetParseState(CProduction_LINK::kStartParsed);
    }
};

// One diagnostic per line as the host sees it, with the help context.
std::vector<std::string> Lines(const CMVErrorData& errors)
{
    // The form is "text | rule @start fField pPage lLevel", for example "Unknown error | ident @4
    // f2 p5 l1". A diagnostic without a rule name leaves two blanks before the @, which the
    // expected strings below have to repeat.
    std::vector<std::string> lines;
    for (auto it = errors.ErrorBegin(); it != errors.ErrorEnd(); ++it)
        lines.push_back(it->GetErrorString() + " | " + it->GetRulename() + " @" +
                        std::to_string(it->GetStartPos()) + " f" + std::to_string(it->GetField()) +
                        " p" + std::to_string(it->GetPage()) + " l" +
                        std::to_string(it->GetDgnLevel()));
    return lines;
}

}  // namespace

TEST_F(SystemsTest, OneSystemIsAnalysedOnceAndEveryPositionGetsItsScanner)
{
    Load({{"S", "\"a\" A ident"}, {"A", "\"b\" | \"c\""}});
    Main("S", {"S", "A"});
    ASSERT_TRUE(Engine().MakeSystems()) << Dump(Errors());
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Dump(Errors());
    // Two rules but one sub-grammar: the count goes by systems, not by productions.
    EXPECT_EQ(FirstPasses(), 1);
    EXPECT_TRUE(Engine().IsCompiled()) << "the analysis' ok flag";
    // Covers the three nodes of S: the terminal "a", the call of A and the token ident. The
    // scanner of S itself is not part of that walk and is checked next.
    EXPECT_TRUE(AllNodesHaveScanners(Head("S")));
    EXPECT_NE(Head("S")->GetNextScanner(), nullptr) << "the main start production's own scanner";
    const auto& calls = m_progress.m_vCalls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetCurProduction S 5"), calls.end());
}

TEST_F(SystemsTest, TheAnalysisIsMadeOnFirstUseAndKept)
{
    Load({{"S", "\"a\""}});
    Main("S", {"S"});
    // Parsing the rules alone makes no analysis object; CompSymbolSetsStart does.
    EXPECT_EQ(Engine().GetAnalysis(), nullptr);
    ASSERT_TRUE(Engine().CompSymbolSetsStart(true));
    CCompSymbolSets* made = Engine().GetAnalysis();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(Engine().CompSymbolSets("S", false)) << Dump(Errors());
    // The same pointer as before: analysing a system works on the object made at the start and
    // does not replace it.
    EXPECT_EQ(Engine().GetAnalysis(), made);
    EXPECT_NE(Store().GetGlobalScanner(), nullptr) << "the system's global scanners are built";
}

TEST_F(SystemsTest, TheProjectsNullableOptionReachesTheAnalysis)
{
    // Both settings run the same grammar, so the option is the only thing that can make the
    // difference. N can match nothing because its one terminal is optional.
    for (const bool warn : {true, false}) {
        SCOPED_TRACE(warn);
        Load({{"S", "\"a\" N \"b\""}, {"N", "\"c\"?"}},
             [&](COptionsProjectGlobal& o) { o.SetIsNullableWarning(warn); });
        Main("S", {"S", "N"});
        // The call succeeds in both rounds, so the nullable diagnostic is a warning and does not
        // fail the system.
        EXPECT_TRUE(Engine().MakeSystems()) << Dump(Errors());
        const std::string dump = Dump(Errors());
        // One comparison covers both rounds: the diagnostic naming N has to be found when `warn`
        // is true and has to be absent when it is false.
        EXPECT_EQ(dump.find("| N @") != std::string::npos, warn) << dump;
    }
}

TEST_F(SystemsTest, AFailingSystemFailsTheCallButTheOthersAreStillAnalysedAndScanned)
{
    // "LA" comes before "S" in name order and derives itself.
    Load({{"S", "\"a\" \"b\""}, {"LA", "L2"}, {"L2", "LA | \"c\""}});
    // S is filled first although LA is analysed first: the order of analysis goes by name, not by
    // the order of these calls.
    Main("S", {"S"});
    LookAhead("LA", {"LA", "L2"});
    // LA calls L2, whose first alternative is LA again, so it comes back to itself without reading
    // a token. The result is false for the call as a whole, while the checks below show that S was
    // still finished.
    EXPECT_FALSE(Engine().MakeSystems());
    EXPECT_TRUE(Errors().HasStrongErrors()) << Dump(Errors());
    EXPECT_EQ(FirstPasses(), 1) << "LA stopped before its FIRST sets, S ran them";
    EXPECT_TRUE(AllNodesHaveScanners(Head("S")));
    EXPECT_NE(Head("S")->GetNextScanner(), nullptr);
}

// An engine whose progress display asks to stop at the n-th cancellation point.
class CStoppingSystemsEngine : public CEngine_Cl {
public:
    CStoppingSystemsEngine(SEngineSetup& setup, int stopAt)
        : CEngine_Cl(setup.project.get(), &setup.out, &setup.wout, &setup.errors, true),
          m_stopAt(stopAt)
    {}
    // The answer is false exactly once. With m_stopAt 3 the first two calls give true, the third
    // false and a fourth would give true again, so the test passes only if the engine acts on that
    // single false.
    bool ProgressStep(int32_t) override { return ++m_asked != m_stopAt; }

private:
    int m_stopAt;     // 1-based
    int m_asked = 0;  // cancellation points so far
};

TEST_F(SystemsTest, AStopAskedForEndsTheSystemsAtOnce)
{
    struct SRow {
        // Counted out, point 1 is the preparation, 2 and 3 belong to L, 4 and 5 to S. A stop at 3
        // therefore comes when L is analysed and scanned and S is untouched: one FIRST pass,
        // scanners in L only.
        int stopAt;  // 1 before the analysis, 3 after L's system, 5 after S's
        long analysed;
        bool lScanned, sScanned;
    };
    // Cancellation points: the preparation, then per system (L, S) its
    // analysis and the point after its scanners.
    for (const SRow& row :
         {SRow{1, 0, false, false}, SRow{3, 1, true, false}, SRow{5, 2, true, true}}) {
        SCOPED_TRACE(row.stopAt);
        Load({{"S", "\"a\""}, {"L", "\"b\""}});
        // Load made an ordinary engine; it is destroyed before its replacement is built on the
        // same project and error list. The progress was set on the old engine, so it has to be set
        // again, and the store is filled only afterwards because it belongs to the engine.
        m_setup->engine.reset();
        m_setup->engine = std::make_unique<CStoppingSystemsEngine>(*m_setup, row.stopAt);
        Engine().SetProgress(nullptr, &m_progress, nullptr);
        Main("S", {"S"});
        LookAhead("L", {"L"});
        // A stop gives false even at point 5, where both systems already have their scanners.
        EXPECT_FALSE(Engine().MakeSystems());
        EXPECT_EQ(FirstPasses(), row.analysed);
        EXPECT_EQ(AllNodesHaveScanners(Head("L")), row.lScanned);
        EXPECT_EQ(AllNodesHaveScanners(Head("S")), row.sScanned);
        EXPECT_EQ(Errors().GetErrorCount(), 0) << "no look-ahead warning after a stop";
    }
}

// One case: `systems` fills the store after Load has applied `options`. An empty `expected` means
// that no diagnostic at all may appear.
struct SOverlapRow {
    const char* what;
    std::vector<SRule> rules;
    std::function<void(SystemsTest&)> systems;
    std::function<void(COptionsProjectGlobal&)> options;
    std::string start;                  // the start production that gets its own scanner
    std::vector<std::string> expected;  // the diagnostics
};

TEST_F(SystemsTest, OverlapWarningsFollowTheOptionBitsAndTheFirstSystem)
{
    // The quoted names are the start production and the system whose tokens it reads with. The
    // three texts carry no rule name and share page 25 and level 0.
    const std::string incl37 = "The inclusion \"X\" uses the token set of \"S\"! |  @0 f2 p25 l0";
    const std::string la38 =
        "The look-ahead production \"L\" uses the token set of \"L\". This is wanted in most "
        "cases. |  @0 f2 p25 l0";
    const std::string itp36 =
        "\"P\" is called in the interpreter, but uses the token set of \"P\"! |  @0 f2 p25 l0";
    // The inner lambda is returned and called later, after this call has ended, so it holds `on`
    // by value; a reference would dangle.
    auto all = [](bool on) {
        return [on](COptionsProjectGlobal& o) {
            o.SetInclusionOverlapWarning(on);
            o.SetLookAheadOverlapWarning(on);
            o.SetSubParserOverlapWarning(on);
        };
    };
    // X is registered in the main system first and then again as an inclusion, so the first system
    // that holds it is S and the warning names S.
    auto mainCallsX = [](SystemsTest& t) {
        t.Main("S", {"S", "X"});
        t.Inclusion("X", {"X"});
    };
    // Here X is held by its own system alone, and an inclusion is then not reported, whatever the
    // bit says.
    auto ownX = [](SystemsTest& t) {
        t.Main("S", {"S"});
        t.Inclusion("X", {"X"});
    };
    // Unlike an inclusion, a look-ahead production is reported even when only its own system holds
    // it: the text then names L twice. The same goes for P, called by script code, below.
    auto ownL = [](SystemsTest& t) {
        t.Main("S", {"S"});
        t.LookAhead("L", {"L"});
    };
    auto ownP = [](SystemsTest& t) {
        t.Main("S", {"S"});
        t.UsedByItp("P", {"P"});
    };
    // The rows combine these bits with kLocal, which makes the rule's own option word count.
    const uint32_t bit22 = OptionMask(EProdOption::InclusionOverlapWarning);
    const uint32_t bit23 = OptionMask(EProdOption::LookAheadOverlapWarning);
    // The rows show that a rule's own options win in both directions: project off with the local
    // bit on warns, and project on with a bare kLocal does not.
    const SOverlapRow rows[] = {
        {"an inclusion the main system registered first",
         {{"S", "\"a\" X"}, {"X", "\"b\""}},
         mainCallsX,
         all(true),
         "X",
         {incl37}},
        {"the same with the project's bit off",
         {{"S", "\"a\" X"}, {"X", "\"b\""}},
         mainCallsX,
         all(false),
         "X",
         {}},
        {"the project's bit off, the inclusion's own bit on",
         {{"S", "\"a\" X"}, {"X", "\"b\"", kLocal | bit22}},
         mainCallsX,
         all(false),
         "X",
         {incl37}},
        {"an inclusion only its own system holds",
         {{"S", "\"a\""}, {"X", "\"b\""}},
         ownX,
         all(true),
         "X",
         {}},
        {"a look-ahead production only its own system holds",
         {{"S", "\"a\""}, {"L", "\"b\""}},
         ownL,
         all(true),
         "L",
         {la38}},
        {"a look-ahead production with the project's bit off",
         {{"S", "\"a\""}, {"L", "\"b\""}},
         ownL,
         all(false),
         "L",
         {}},
        {"a look-ahead production whose own options leave the bit off",
         {{"S", "\"a\""}, {"L", "\"b\"", kLocal}},
         ownL,
         all(true),
         "L",
         {}},
        {"a look-ahead production whose own options set the bit",
         {{"S", "\"a\""}, {"L", "\"b\"", kLocal | bit23}},
         ownL,
         all(false),
         "L",
         {la38}},
        {"a production called by script code",
         {{"S", "\"a\""}, {"P", "\"b\""}},
         ownP,
         all(true),
         "P",
         {itp36}},
        {"a production called by script code, bit off",
         {{"S", "\"a\""}, {"P", "\"b\""}},
         ownP,
         all(false),
         "P",
         {}},
    };
    for (const SOverlapRow& row : rows) {
        SCOPED_TRACE(row.what);
        Load(row.rules, row.options);
        row.systems(*this);
        // Overlaps are warnings only, so the systems succeed in each row, with or without an
        // expected line.
        EXPECT_TRUE(Engine().MakeSystems()) << Dump(Errors());
        EXPECT_EQ(Lines(Errors()), row.expected);
        EXPECT_NE(Head(row.start)->GetNextScanner(), nullptr);
        EXPECT_NE(Head("S")->GetNextScanner(), nullptr);
    }
}

// One case for the local inclusion X that P and Q name. If makeInclusion is false, X exists as a
// production but the store has no inclusion node for it.
struct SInclusionRow {
    const char* what;
    bool laBuffer;
    bool makeInclusion;                 // X has its inclusion sub-grammar
    std::vector<std::string> expected;  // the diagnostics
    bool attached;                      // P and Q include X
};

TEST_F(SystemsTest, LocalInclusionsGetTheirScannerOrAnError)
{
    // The message itself holds a line break, written as \r\n, so this one diagnostic spans two
    // lines of text.
    const std::string noNode =
        "The production: \"X\", cannot be used as an inclusion!\r\nPresumably it is used by "
        "another production. |  @0 f2 p5 l1";
    const std::string laBuffer = "Inclusions don't work with a la-buffer |  @0 f2 p5 l1";
    const SInclusionRow rows[] = {
        {"an inclusion without la-buffer", false, true, {}, true},
        // Two productions include X: the equal messages are one.
        {"an inclusion with the la-buffer", true, true, {laBuffer}, false},
        {"an inclusion production without its node", false, false, {noNode}, false},
    };
    for (const SInclusionRow& row : rows) {
        SCOPED_TRACE(row.what);
        Load({{"S", "\"a\" P Q"},
              {"P", "\"b\"", kLocal, "X"},
              {"Q", "\"c\"", kLocal, "X"},
              {"X", "\"d\""},
              {"U", "\"e\""}},
             [&](COptionsProjectGlobal& o) { o.SetUseLATokenBuffer(row.laBuffer); });
        Main("S", {"S", "P", "Q"});
        // When this is left out, MakeSystems still succeeds. The missing node shows up only when P
        // and Q ask for their inclusion scanner.
        if (row.makeInclusion) Inclusion("X", {"X"});
        ASSERT_TRUE(Engine().MakeSystems()) << Dump(Errors());
        // The result is false for all four names, also where the inclusion is attached, so it does
        // not tell success from failure. The outcome is read from the diagnostics and from the
        // inclusion pointers of the heads below.
        for (const char* name : {"S", "P", "Q", "U"})
            EXPECT_FALSE(Engine().MakeInclusionScanner(Head(name))) << name;
        EXPECT_EQ(Lines(Errors()), row.expected);
        for (const char* name : {"P", "Q"}) {
            // Comparing with `attached` checks both directions: in the failing rows P and Q must
            // be left with neither the production nor the node.
            EXPECT_EQ(Head(name)->GetInclusionProd() == Head("X"), row.attached) << name;
            EXPECT_EQ(Head(name)->GetInclusionIncl() != nullptr, row.attached) << name;
        }
        EXPECT_EQ(Head("S")->GetInclusionIncl(), nullptr) << "no global inclusion";
        EXPECT_EQ(Head("U")->GetInclusionIncl(), nullptr) << "not parsed";
        if (row.attached) {
            ASSERT_NE(Store().FindInclusion("X"), nullptr);
            EXPECT_NE(Store().FindInclusion("X")->GetNextScanner(), nullptr);
        }
    }
}

TEST_F(SystemsTest, ALocalInclusionMeltedIntoTheMainSystemReadsWithItsTokens)
{
    // X shares T with the main system, which absorbs X's sub-grammar.
    Load({{"S", "\"a\" P T"}, {"P", "\"b\"", kLocal, "X"}, {"X", "\"d\" T"}, {"T", "\"e\""}},
         [](COptionsProjectGlobal& o) { o.SetUseLATokenBuffer(false); });
    // T is in both lists. The second Fill finds it already numbered and records the overlap that
    // lets the main system take in X's rules. The la-buffer is off because local inclusions are
    // refused with it.
    Main("S", {"S", "P", "T"});
    Inclusion("X", {"X", "T"});
    ASSERT_TRUE(Engine().MakeSystems()) << Dump(Errors());
    EXPECT_EQ(Lines(Errors()),
              std::vector<std::string>{
                  "The inclusion \"X\" uses the token set of \"S\"! |  @0 f2 p25 l0"});
    EXPECT_NO_THROW(Engine().MakeInclusionScanner(Head("P")));
    // P gets X although X no longer has a system of its own, and the node of X has a scanner that
    // belongs to the main system's tokens.
    EXPECT_EQ(Head("P")->GetInclusionProd(), Head("X"));
    ASSERT_NE(Store().FindInclusion("X"), nullptr);
    EXPECT_NE(Store().FindInclusion("X")->GetNextScanner(), nullptr);
    // Building the inclusion scanner must leave the main sub-grammar as the actual one, since
    // later operations on the store work on whichever is actual.
    EXPECT_TRUE(Store().GetActualSubData() == Store().GetMainSubData());
    EXPECT_EQ(Lines(Errors()).size(), 1u) << Dump(Errors());
}

TEST_F(SystemsTest, TheGlobalInclusionGoesToProductionsWithoutLocalOptions)
{
    Load({{"S", "\"a\" P"}, {"P", "\"b\"", kLocal}, {"X", "\"d\""}});
    Main("S", {"S", "P"});
    Inclusion("X", {"X"});
    // FindInclusion can give the node only after Inclusion has announced X, so the order of these
    // lines matters.
    Store().SetGlobalInclusion(Store().FindInclusion("X"));
    ASSERT_TRUE(Engine().MakeSystems()) << Dump(Errors());
    Engine().MakeInclusionScanner(Head("S"));
    Engine().MakeInclusionScanner(Head("P"));
    EXPECT_EQ(Head("S")->GetInclusionIncl(), Store().FindInclusion("X"));
    // P has local options and names no inclusion there. That counts as "none" and is not filled up
    // from the global one, which S with option word 0 does get.
    EXPECT_EQ(Head("P")->GetInclusionIncl(), nullptr) << "its own options decide";
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Dump(Errors());
}

TEST_F(SystemsTest, TheSystemScannerOfOneProductionNeedsAProductionAndASystem)
{
    Load({{"S", "\"a\""}});
    Main("S", {"S"});
    ASSERT_TRUE(Engine().MakeSystems());
    // Gives the text of the error, or "" when nothing was thrown. The return type is spelled out
    // so that the text is copied into a string before the caught exception ends. Only CWhatError
    // is caught; anything else fails the test.
    auto what = [&](CProduction_LINK* production, const std::string& system) -> std::string {
        try {
            Engine().MakeScanner(production, system);
        } catch (const CWhatError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(what(nullptr, "S"), "Internal error : xpStartRule is NULL");
    // The empty system name does no harm here because the scanner is found first. The next test
    // makes the same call for a production without a scanner, and there it throws.
    EXPECT_EQ(what(Head("S"), ""), "") << "S has its scanner already: nothing to do";
}

TEST_F(SystemsTest, AProductionWithoutScannerAndWithoutSystemIsAnInternalError)
{
    Load({{"S", "\"a\""}, {"T", "\"b\""}});
    // T is registered in the system of S, but no rule calls it. The walk from S does not come by
    // it, so it is still without a scanner after MakeSystems.
    Main("S", {"S", "T"});
    ASSERT_TRUE(Engine().MakeSystems());
    ASSERT_EQ(Head("T")->GetNextScanner(), nullptr);
    try {
        Engine().MakeScanner(Head("T"), "");
        // Reached only if the call above did not throw; FAIL then ends the test at once.
        FAIL() << "no error";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_STREQ(e.what(), "Internal error : system doesn't exist");
    }
    // The same production with the name of a system: the scanner can now be built, so the earlier
    // error was about the system and not about T.
    Engine().MakeScanner(Head("T"), "S");
    EXPECT_NE(Head("T")->GetNextScanner(), nullptr);
}

// One case of an ignore pattern that cannot be used, set either in the project's options or in S's
// own option word.
struct STokenErrorRow {
    const char* what;
    uint32_t startOptions;              // S's local option word
    const char* projectIgnore;          // the project's ignore pattern; null: none
    std::vector<std::string> expected;  // the diagnostics
};

TEST_F(SystemsTest, TokenErrorsBecomeDiagnostics)
{
    const uint32_t ownIgnoreRegex = kLocal | OptionMask(EProdOption::UseIgnoreRegex);
    // The place of the fault decides the position: the project's pattern fails in the analysis
    // step and is reported on page 5 without a rule, while S's own pattern fails at its scanner
    // and is reported on page 25 with the rule name.
    const STokenErrorRow rows[] = {
        // The system's global scanners cannot be built: the analysis step
        // reports it on the production page.
        {"the project's ignore pattern names no token",
         0,
         "nosuchtoken",
         {"Error in ignore scanner: The regex for the ignored chars either could not be found "
          "or could not be compiled. |  @0 f2 p5 l1"}},
        // A token no rule uses is first compiled by the scanner that ignores it.
        {"the project's ignore pattern names a token whose pattern does not compile",
         0,
         "ws",
         {"Error in ignore scanner: Mismatched '(' and ')'. |  @5 f2 p5 l1"}},
        // The start production's scanners: its walk and its own scanner
        // meet the same fault, reported once where the scanner says.
        {"the start production's own ignore pattern names no token",
         ownIgnoreRegex,
         nullptr,
         {"Error in ignore scanner: The regex for the ignored chars of the local options either "
          "could not be found or could not be compiled. | S @0 f2 p25 l1"}},
    };
    for (const STokenErrorRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row defines "ws" with its unbalanced pattern, but only the second names it. In the
        // others it causes no diagnostic, because an unused token is not compiled.
        Load({{"S", "\"a\" ident", row.startOptions}},
             [&](COptionsProjectGlobal& o) {
                 o.SetUseIgnoreRegex(row.projectIgnore != nullptr);
                 // The null case needs its own branch, since a std::string must not be built from
                 // a null pointer.
                 o.SetIgnoreCharsToOptions(row.projectIgnore ? row.projectIgnore : "");
             },
             {{"ws", "( \t"}});
        Main("S", {"S"});
        // Starts as true so that the check for false below cannot pass merely because the call
        // threw before assigning.
        bool made = true;
        EXPECT_NO_THROW(made = Engine().MakeSystems());
        EXPECT_FALSE(made);
        EXPECT_EQ(Lines(Errors()), row.expected);
        // Lines leaves out the help context, so it is checked here for each diagnostic.
        for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it)
            EXPECT_NE(it->GetHlpCtx(), 0) << "the token table's help";
    }
}

// A compiler progress that raises what a row says when the analysis shows
// the title of one of its passes: the fault comes out of the analysis step.
class CRaisingProgress : public CFakeCompilerProgress {
public:
    std::function<void()> m_raise;
    void SetSubProcTitle(const std::string& title) override
    {
        // The title is recorded before the fault is raised, so the call list still shows which
        // pass was reached.
        CFakeCompilerProgress::SetSubProcTitle(title);
        // An empty function is skipped, since calling an empty std::function would itself throw.
        if (m_raise) m_raise();
    }
};

// One case: what is raised inside the analysis, and where it ends up. In these rows a fault gives
// either a diagnostic or an exception to the caller, not both.
struct SAnalysisFaultRow {
    const char* root;
    std::function<void()> raise;
    std::vector<std::string> diagnostics;  // `Lines` afterwards
    const char* thrown;  // "internal: ", "engine: ", "other: " and the text; "" when none
};

TEST_F(SystemsTest, WhatEndsTheAnalysisIsADiagnosticAnInternalErrorOrPassesOn)
{
    constexpr int32_t kUnknownRegexError = 17;
    // In the first row the name "ident" comes back in the rule column and the 4 as the start
    // position @4. The kind of exception decides the rest: runtime messages are turned into
    // internal errors, while engine errors and standard exceptions leave unchanged.
    const SAnalysisFaultRow rows[] = {
        // The user's pattern: on the production page in the definition text,
        // whatever page the error names.
        {"token error",
         [] { throw CMVTokenError(kUnknownRegexError, "ident", 1, 4); },
         {"Unknown error | ident @4 f2 p5 l1"},
         ""},
        // A runtime message here is a broken assumption, the interpreter's
        // error among them.
        {"runtime message",
         [] { throw morva::CMV_Message("no progress", morva::EMessageKind::Error); },
         {},
         "internal: Internal error : no progress"},
        {"interpreter error",
         [] { throw itp::CICppError("bad code", 41, 7); },
         {},
         "internal: Internal error : bad code"},
        {"engine error", [] { throw CUserAbort(); }, {}, "engine: User abort"},
        {"standard exception", [] { throw std::logic_error("broken"); }, {}, "other: broken"},
    };
    for (const SAnalysisFaultRow& row : rows) {
        SCOPED_TRACE(row.root);
        Load({{"S", "\"a\" ident"}});
        Main("S", {"S"});
        // This progress lives for one round of the loop only, so the engine is given m_progress
        // again below before this object is destroyed.
        CRaisingProgress progress;
        progress.m_raise = row.raise;
        Engine().SetProgress(nullptr, &progress, nullptr);
        // The check for false inside the lambda counts only if the call returns, which is the
        // token error row. In the other rows the exception leaves first and ThrownRoot turns it
        // into the text that is compared.
        const std::string thrown =
            test_support::ThrownRoot([&] { EXPECT_FALSE(Engine().CompSymbolSetsStart(true)); });
        Engine().SetProgress(nullptr, &m_progress, nullptr);
        EXPECT_EQ(thrown, row.thrown);
        EXPECT_EQ(Lines(Errors()), row.diagnostics);
    }
}

TEST_F(SystemsTest, ATokenErrorWhileARulesScannersAreBuiltKeepsItsPage)
{
    // R ignores by a pattern of its own that names no token.
    const uint32_t ownIgnoreRegex = kLocal | OptionMask(EProdOption::UseIgnoreRegex);
    SRule r{"R", "\"b\" ident", ownIgnoreRegex};
    Load({{"S", "\"a\" R"}, r});
    CProduction_LINK* head = Head("R");
    ASSERT_NE(head, nullptr);
    Main("S", {"S", "R"});
    // The steps are called one by one, the way MakeScanner needs them: first the analysis object,
    // then the symbol sets of the system. Both succeed although R's ignore pattern names no token,
    // because a rule's own pattern is looked at only when its scanners are built.
    ASSERT_TRUE(Engine().CompSymbolSetsStart(true));
    ASSERT_TRUE(Engine().CompSymbolSets("S", false)) << Dump(Errors());
    EXPECT_FALSE(Engine().MakeScanner(head));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Dump(Errors());
    const CMVError& local = Errors().GetError(0);
    EXPECT_EQ(local.GetRulename(), "R");
    // Faults of the analysis step are put on page 5 in the tests above; an error from a rule's own
    // scanner keeps page 25.
    EXPECT_EQ(local.GetPage(), 25) << "the scanner's own page";
    EXPECT_EQ(local.GetDgnLevel(), 1);
}

TEST_F(SystemsTest, AStopAtTheProgressDisplayEndsTheScannerWalk)
{
    Load({{"S", "\"a\" A"}, {"A", "\"b\""}});
    Main("S", {"S", "A"});
    ASSERT_TRUE(Engine().CompSymbolSetsStart(true));
    ASSERT_TRUE(Engine().CompSymbolSets("S", false));
    // Set only after both analysis steps have succeeded, so that the refusal meets the scanner
    // walk and not the analysis.
    m_progress.m_bContinue = false;
    EXPECT_FALSE(Engine().MakeScanner(Head("S")));
    // A stop is told by the result alone and leaves no diagnostic.
    EXPECT_EQ(Errors().GetErrorCount(), 0);
}

TEST_F(SystemsTest, TheStandInStartProductionsSubGrammarGetsAllItsScanners)
{
    Load({{"S", "\"a\" A"}, {"A", "\"b\" ident"}});
    Engine().InitParserData(nullptr);
    for (CProduction_LINK* head : {Store().GetMainStartRule(), Head("S"), Head("A")}) {
        Store().Register(head);
        const CNotationLease lease(Store(), *Engine().GetProject()->GetProjectOptions());
        ASSERT_TRUE(head->ParseText(morva::CProductionParser::Instance(), &Errors(), false))
            << Dump(Errors());
    }
    ASSERT_TRUE(Engine().CompSymbolSetsStart(true));
    ASSERT_TRUE(Engine().CompSymbolSets(CCoData::kDummyStartName, false)) << Dump(Errors());
    // No production is passed: the call has to reach S and A by itself, which the two checks below
    // confirm.
    EXPECT_TRUE(Engine().MakeScannerForAll());
    EXPECT_TRUE(AllNodesHaveScanners(Head("S")));
    EXPECT_TRUE(AllNodesHaveScanners(Head("A")));
}

// ---- whole compilations through the compile driver ----

namespace {

// If `compiled` is false the test does not compare `expected`; it only asks for strong errors, so
// such a row leaves the list empty.
struct SCompileRow {
    const char* what;
    const char* source;                 // the project, written as readable text; "s" starts it
    bool compiled;                      // the driver's answer
    std::vector<std::string> expected;  // the diagnostics
    const char* systems;                // the systems after the melt: "name:type"
    long analysed;                      // how many systems reached their FIRST sets
};

// Unlike the fixture above, this one does not fill the store by hand: the compile driver finds the
// sub-grammars from the rule texts and options.
class SystemsCompileTest : public ::testing::Test {
protected:
    SystemsCompileTest() { SetCurrentLanguage(ELanguage::English); }

    // Reads the project, makes its start scope and compiles it from "s".
    bool Compile(const std::string& source)
    {
        m_setup.reset();
        m_progress.m_vCalls.clear();
        const SProjectSource read = ReadProjectSource(source, "conv");
        // ASSERT macros need a void function, so a source that cannot be read is recorded as a
        // failure with its line and text, and the function returns false itself.
        if (!read.errors.empty()) {
            ADD_FAILURE() << read.errors.front().line << ": " << read.errors.front().text;
            return false;
        }
        m_setup = std::make_unique<SEngineSetup>(read.file);
        Engine().SetProgress(nullptr, &m_progress, nullptr);
        CMVApplData& project = *m_setup->project;
        EXPECT_TRUE(
            ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(), Errors(), true))
            << Dump(Errors());
        // The order is fixed: the parser data for the start production first, then the start
        // scope, then the compilation that uses both.
        Engine().InitParserData(Head("s"));
        EXPECT_TRUE(Engine().NewStartScope(false, false, true, nullptr)) << Dump(Errors());
        return Engine().ParseContextProduction(Head("s"));
    }

    CEngine_Cl& Engine() { return *m_setup->engine; }
    CMVErrorData& Errors() { return m_setup->errors; }
    CProduction_LINK* Head(const std::string& name)
    {
        return m_setup->project->FindProduction(name);
    }
    std::string Systems()
    {
        std::string text;
        // Each entry gives its name and its type number. In the rows below 0 is the main system, 1
        // an inclusion, 2 a production called by script code and 3 a look-ahead, so an inclusion
        // com beside the main s reads "com:1 s:0".
        for (const auto& [name, system] : Engine().GetCoData().LexicalStates())
            text += (text.empty() ? "" : " ") + name + ":" + std::to_string(system.second);
        return text;
    }
    long FirstPasses()
    {
        const std::string title = "SetSubProcTitle " + Engine().GetString(kFirstSetsTitle);
        return std::count(m_progress.m_vCalls.begin(), m_progress.m_vCalls.end(), title);
    }

    CLanguageGuard m_language;
    CFakeCompilerProgress m_progress;  // the engine's compiler progress
    std::unique_ptr<SEngineSetup> m_setup;
};

}  // namespace

TEST_F(SystemsCompileTest, WholeCompilationsGiveTheirSystemsAndWarnings)
{
    // Sharing decides the count. Where com and s both call t, the melt leaves one system, "s:0",
    // with one FIRST pass; where com shares nothing, two systems remain with two passes. In the
    // last row l fails before its FIRST sets, so two systems give only one pass.
    const SCompileRow rows[] = {
        {"no inclusion, look-ahead or script call: one system, analysed once",
         R"([production s]
"a" t
[production t]
"b"
)",
         true,
         {},
         "s:0",
         1},
        // com and s share t: com's system melts into the main one, which
        // then holds com first.
        {"an inclusion sharing a production with the main system",
         R"([options]
LATokenBuffer = 0
[production s options="1" inclusion="com"]
"a" t
[production com]
"#" t
[production t]
"b"
)",
         true,
         {"The inclusion \"com\" uses the token set of \"s\"! |  @0 f2 p25 l0"},
         "s:0",
         1},
        {"an inclusion only its own system holds",
         R"([options]
LATokenBuffer = 0
InclusionProd = com
[production s]
"a"
[production com]
"#"
)",
         true,
         {},
         "com:1 s:0",
         2},
        {"a look-ahead in a condition and a sub-parser in an action",
         R"([options]
Interpretable = 1
[production s]
IF (l()) "a" END {{ bool done = p("b"); }} "c"
[production l]
"a"
[production p]
"b"
)",
         true,
         {"\"p\" is called in the interpreter, but uses the token set of \"p\"! |  @0 f2 p25 l0",
          "The look-ahead production \"l\" uses the token set of \"l\". This is wanted in most "
          "cases. |  @0 f2 p25 l0"},
         "l:3 p:2 s:0",
         3},
        // "l" comes before "s" in name order and derives itself.
        {"a failing look-ahead system does not keep the main one from its scanners",
         R"([options]
Interpretable = 1
[production s]
IF (l()) "a" END "c"
[production l]
m
[production m]
l | "b"
)",
         false,
         {},
         "l:3 s:0",
         1},
    };
    for (const SCompileRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Compile(row.source), row.compiled) << Dump(Errors());
        if (row.compiled)
            EXPECT_EQ(Lines(Errors()), row.expected);
        else
            EXPECT_TRUE(Errors().HasStrongErrors()) << Dump(Errors());
        EXPECT_EQ(Systems(), row.systems);
        EXPECT_EQ(FirstPasses(), row.analysed);
        // Holds for the failing row too: the error in l's system must not cost s its scanners.
        EXPECT_NE(Head("s")->GetNextScanner(), nullptr);
        // Every terminal and call of s reads with a scanner.
        for (CProduction* node = Head("s")->GetFirstChild(); node; node = node->GetNextSibling())
            if (node->GetType() == ENodeKind::T || node->GetType() == ENodeKind::NT) {
                // Only terminals and calls are asked for. The rules with IF or an action also
                // contain nodes of other types, so a check of every child, as in
                // AllNodesHaveScanners, would ask too much here.
                EXPECT_NE(node->GetNextScanner(), nullptr) << node->GetName();
            }
    }
}

TEST_F(SystemsCompileTest, TheLaBufferWithALocalInclusionIsReportedOnceAndGetsNoScanner)
{
    // The driver's answer is left unused; the test judges by the diagnostics and by the state of
    // the two heads.
    Compile(R"([options]
LATokenBuffer = 1
[production s options="1" inclusion="com"]
"a" t
[production t options="1" inclusion="com"]
"b"
[production com]
"#"
)");
    const std::vector<std::string> lines = Lines(Errors());
    // Both s and t name com, yet the message may appear once only. Counting this one line, instead
    // of comparing the whole list, leaves the test independent of other diagnostics.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Inclusions don't work with a la-buffer |  @0 f2 p5 l1"),
              1)
        << Dump(Errors());
    for (const char* name : {"s", "t"}) {
        // Neither the node nor the production may be left on the heads, so a refused inclusion is
        // not half attached.
        EXPECT_EQ(Head(name)->GetInclusionIncl(), nullptr) << name;
        EXPECT_EQ(Head(name)->GetInclusionProd(), nullptr) << name;
    }
}

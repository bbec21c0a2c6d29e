// The compile store's registry of shared scanners: names, keys, the search
// for a combined scanner and what `ClearLocalScanner` deletes.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "compiler/scannerkey.h"
#include "project/token.h"
#include "compiler/tests/store_fixture.h"
#include "grammar/production_incl.h"
#include "grammar/production_skip.h"

namespace {

// Fixture with a store opened on the head rule `S`. Keys, parts and combined scanners made with
// `new` go over to the store when an insert succeeds, while token sets stay with the test and are
// only borrowed.
class RegistryTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_store.Init(Head("S"), &m_state);
    }
    void TearDown() override
    {
        m_store.Clear(false);
        Head("X")->SetInclusionIncl(nullptr);
    }

    static SScannerKey* Key(std::initializer_list<int32_t> symbols, bool separated = true,
                            bool ignoreCase = false)
    {
        // A key given to a successful insert belongs to the store. A key made only for searching,
        // or for an insert that is refused, stays with the caller, so those tests hold it in a
        // `unique_ptr`.
        auto* key = new SScannerKey;
        key->m_Symnos = MakeBSet(symbols);
        key->m_bSeparated = separated;
        key->m_bIgnoreCase = ignoreCase;
        return key;
    }
    // A combined scanner the store owns once inserted.
    CMVScanner* Combined(const CBSet* tokens, CMVIgnoreScanner* ignore = nullptr)
    {
        // The name is left empty because inserting gives it, numbered by the scanners already
        // there. The scanner keeps the pointer to `tokens`, so a later change of that set also
        // changes the scanner, and the set must outlive the searches.
        auto* scanner = new CMVScanner("", tokens);
        scanner->SetIgnoreScanner(ignore);
        m_store.InsertScanner(scanner);
        return scanner;
    }
};

TEST_F(RegistryTest, EachKindCountsItsOwnNames)
{
    std::vector<CMVLiteralScanner*> literals;
    for (int32_t n = 7; n <= 10; ++n) {
        literals.push_back(new CMVLiteralScanner(nullptr, false));
        ASSERT_TRUE(m_store.InsertLiteralScanner(Key({n}), literals.back()));
    }
    EXPECT_EQ(literals[0]->GetName(), "e_litscanner_0");
    EXPECT_EQ(literals[1]->GetName(), "e_litscanner_1");
    auto* regex = new CMVRegexScanner(nullptr, false, true);
    // The key `{7}` is already taken by a literal part, but each kind has its own container and
    // its own count, so the insert succeeds and the numbering starts at 0.
    ASSERT_TRUE(m_store.InsertRegexScanner(Key({7}), regex));
    EXPECT_EQ(regex->GetName(), "e_rgxscanner_0");
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SPHT", ignore));
    EXPECT_EQ(ignore->GetName(), "e_igncharscanner_0");
    // Character sets and patterns are both looked up by text, yet in separate containers: `SPHT`
    // filed as characters is not found as a pattern.
    EXPECT_EQ(m_store.FindIgnoreCharScanner("SPHT"), ignore);
    EXPECT_EQ(m_store.FindIgnoreRegexScanner("SPHT"), nullptr);
    auto* ignoreRegex = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreRegexScanner("\\s+", ignoreRegex));
    EXPECT_EQ(ignoreRegex->GetName(), "e_ignrgxscanner_0");
    auto* skipNode = m_store.Register(new CProduction_SKIP(0, Head("S"), "", ENodeKind::SKIP));
    auto* skip = new CMVSkipScanner(nullptr, true, false, false, true);
    ASSERT_TRUE(m_store.InsertSkipScanner(skipNode, skip));
    EXPECT_EQ(skip->GetName(), "e_skipscanner_0");
    EXPECT_EQ(m_store.FindSkipScanner(skipNode), skip);
    CBSet tokens;
    // Combined scanners are not refused as duplicates: two with the same set are both kept and
    // numbered in the order of insertion.
    EXPECT_EQ(Combined(&tokens)->GetName(), "e_scanner_0");
    EXPECT_EQ(Combined(&tokens)->GetName(), "e_scanner_1");
}

TEST_F(RegistryTest, EqualKeysIgnoreTheTokenVector)
{
    auto* first = new CMVLiteralScanner(nullptr, false);
    ASSERT_TRUE(m_store.InsertLiteralScanner(Key({7, 8}), first));
    // Differs from the first key only in its token vector, which takes no part in the comparison,
    // so the insert is refused. Key and scanner then stay with the test, hence the two
    // `unique_ptr`s.
    std::unique_ptr<SScannerKey> again(Key({7, 8}));
    again->m_vSymTokens.push_back(m_store.TokenAt(1));
    std::unique_ptr<CMVLiteralScanner> refused(new CMVLiteralScanner(nullptr, false));
    EXPECT_FALSE(m_store.InsertLiteralScanner(again.get(), refused.get()));
    // The refused scanner carries the number the next insert uses.
    EXPECT_EQ(refused->GetName(), "e_litscanner_1");
    EXPECT_EQ(m_store.FindLiteralScanner(again.get()), first);
    // The number is the count of stored parts. The refused insert added none, so the count is
    // still 1 and the name `e_litscanner_1` is given again.
    auto* next = new CMVLiteralScanner(nullptr, false);
    ASSERT_TRUE(m_store.InsertLiteralScanner(Key({7}), next));
    EXPECT_EQ(next->GetName(), "e_litscanner_1");

    std::unique_ptr<SScannerKey> otherFlag(Key({7, 8}, true, true));
    EXPECT_EQ(m_store.FindLiteralScanner(otherFlag.get()), nullptr);
    EXPECT_EQ(m_store.FindRegexScanner(again.get()), nullptr);
}

TEST(ScannerKeyTest, OrdersByFlagsThenSets)
{
    const ScannerKeyLess less;
    SScannerKey a, b;
    a.m_bSeparated = false;
    a.m_Symnos = MakeBSet({9});
    b.m_Symnos = MakeBSet({1});
    EXPECT_TRUE(less(&a, &b));
    EXPECT_FALSE(less(&b, &a));
    // The same two sets, now with only the ignore-case flag apart, sort the other way round. That
    // shows that a flag decides before the sets do, with false ahead of true.
    a.m_bSeparated = true;
    a.m_bIgnoreCase = true;
    EXPECT_TRUE(less(&b, &a));
    a.m_bIgnoreCase = false;
    // With equal flags the sets decide. The expectation is taken from `CBSet`'s own `<`, so the
    // test does not fix whether `{9}` or `{1}` comes first.
    EXPECT_EQ(less(&a, &b), MakeBSet({9}) < MakeBSet({1}));
    b.m_Symnos = MakeBSet({9});
    b.m_vSymTokens.push_back(nullptr);
    EXPECT_TRUE(SameScannerKey(a, b));
}

TEST_F(RegistryTest, FindScannerComparesPartsSetsAndInclusion)
{
    CBSet tokens = MakeBSet({7, 8});
    CBSet others = MakeBSet({7});
    CBSet none;
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", ignore));
    // `withIgnore` is inserted first, so a search that read a null part as "whichever" would
    // return it. Null means that the scanner must have no such part, which is why `plain` answers.
    CMVScanner* withIgnore = Combined(&tokens, ignore);
    CMVScanner* plain = Combined(&tokens);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, false, &tokens, &none, ""), plain);
    EXPECT_EQ(m_store.FindScanner(ignore, nullptr, nullptr, false, &tokens, &none, ""), withIgnore);
    // With the fourth argument false the token sets are not compared, and `{7}` finds the scanner
    // on `{7, 8}`. With true the same search finds nothing.
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, false, &others, &none, ""), plain);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &others, &none, ""), nullptr);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &tokens, nullptr, ""), plain);
    CBSet dynamic = MakeBSet({12});
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, false, &tokens, &dynamic, ""),
              nullptr);

    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    // Same parts and same set as `plain`, so only the inclusion tells them apart. It is set after
    // the scanner was inserted and without filing again; the search sees it nevertheless, as it is
    // read from the scanner at that moment.
    CMVScanner* included = Combined(&tokens);
    included->SetInclusion(m_store.FindInclusion("X"));
    included->SetInclusionName("X");
    EXPECT_EQ(included->GetInclusionName(), "X");
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &tokens, &none, "X"), included);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &tokens, &none, ""), plain);
    included->SetInclusion(nullptr);
}

// A scanner is shared only with the separated, ignore-case and
// test-all-literals settings wanted, also where the token sets are not compared.
TEST_F(RegistryTest, FindScannerComparesTheScanningSettings)
{
    // A literal part whose literal (number 8) the scanner does not admit.
    CToken literalToken(8, "IF");
    CTokenList literals{&literalToken};
    auto* literal = new CMVLiteralScanner(&literals, false);
    ASSERT_TRUE(m_store.InsertLiteralScanner(Key({8}), literal));
    // The set does not admit the literal's number 8, so testing all literals and testing only the
    // admitted ones are different readings here. If 8 were in it, the two would be the same and
    // the last row of the table would find the scanner too.
    CBSet tokens = MakeBSet({7});
    CBSet none;
    auto* plain = new CMVScanner("", &tokens);
    plain->SetLiteralScanner(literal);
    m_store.InsertScanner(plain);
    struct SRow {
        SScannerSettings settings;
        bool found;
    } rows[] = {
        {{true, false, false}, true},
        {{false, false, false}, false},
        {{true, true, false}, false},
        {{true, false, true}, false},
    };
    // The settings count both with and without the comparison of token sets. Their order in a row
    // is separated, ignore case, test all literals; `plain` has the values of the first row from
    // its construction.
    for (const SRow& row : rows)
        for (const bool sameFirst : {false, true})
            EXPECT_EQ(m_store.FindScanner(nullptr, literal, nullptr, sameFirst, &tokens, &none, "",
                                          row.settings),
                      row.found ? plain : nullptr)
                << row.settings.m_bSeparated << row.settings.m_bIgnoreCase
                << row.settings.m_bTestAllLiterals << sameFirst;
    // Changed after the insert and without filing again: the search reads the settings from the
    // scanner itself. The call that leaves the settings out then finds nothing, as it asks for the
    // defaults.
    plain->SetTestAllLiterals(true);
    plain->SetSeparated(false);
    plain->IgnoreCase(true);
    EXPECT_EQ(m_store.FindScanner(nullptr, literal, nullptr, false, &tokens, &none, "",
                                  SScannerSettings{false, true, true}),
              plain);
    EXPECT_EQ(m_store.FindScanner(nullptr, literal, nullptr, false, &tokens, &none, ""), nullptr);
    // Admitting the literal, the scanner reads as one that tests them all.
    plain->SetTestAllLiterals(false);
    // Now each literal of the part is admitted, so the search accepts the scanner although its own
    // test-all flag is off. The borrowed set has grown, therefore the scanners are filed again
    // before the search.
    tokens.Add(8);
    m_store.RefileScanners();
    EXPECT_EQ(m_store.FindScanner(nullptr, literal, nullptr, false, &tokens, &none, "",
                                  SScannerSettings{false, true, true}),
              plain);
}

// A scanner borrows its token set; once the set has grown, filing the
// scanners again lets the search find it under the set it has now.
TEST_F(RegistryTest, AScannerIsFoundUnderItsTokenSetAfterTheSetGrew)
{
    CBSet tokens = MakeBSet({7});
    CBSet none;
    CMVScanner* plain = Combined(&tokens);
    CBSet other = MakeBSet({9});
    CMVScanner* second = Combined(&other);
    tokens.Add(8);
    m_store.RefileScanners();
    const CBSet grown = MakeBSet({7, 8});
    const CBSet before = MakeBSet({7});
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &grown, &none, ""), plain);
    // The filing under the old set has to go; otherwise a search for `{7}` would hand out a
    // scanner that admits 8 as well.
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &before, &none, ""), nullptr);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &other, &none, ""), second);
}

// Scanners of one set of parts, their sets interleaved: filed again after
// one set grew to equal another, each set still finds the first scanner
// made with it, and a scanner made later with an equal set is not preferred.
TEST_F(RegistryTest, FilingAgainKeepsTheFirstScannerOfEachSetFirst)
{
    // Before the growth `a` equals `c`; after `a.Add(9)` it equals `b`. The scanner on `a` was
    // made first, so it then answers for `{7, 9}` ahead of the one on `b`, and `{7}` passes to the
    // scanner on `c`.
    CBSet a = MakeBSet({7});
    CBSet b = MakeBSet({7, 9});
    CBSet c = MakeBSet({7});
    CBSet none;
    CMVScanner* onA = Combined(&a);
    Combined(&b);
    CMVScanner* onC = Combined(&c);
    a.Add(9);
    m_store.RefileScanners();
    CBSet d = MakeBSet({7, 9});
    Combined(&d);
    const CBSet both = MakeBSet({7, 9});
    const CBSet seven = MakeBSet({7});
    const CBSet nine = MakeBSet({9});
    struct SRow {
        const char* label;
        bool sameFirst;
        const CBSet* tokens;
        CMVScanner* expected;
    } rows[] = {
        {"grown set: the grown scanner, made first", true, &both, onA},
        {"the set it had: the later scanner", true, &seven, onC},
        {"a set nobody has", true, &nine, nullptr},
        {"sets not compared: the first of all", false, &nine, onA},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(
            m_store.FindScanner(nullptr, nullptr, nullptr, row.sameFirst, row.tokens, &none, ""),
            row.expected);
    }
}

// A finished compilation releases the registry's indexes: the search made
// again from the scanners answers as before, a scanner made after the
// release comes after the others, and a set that grew meanwhile is found
// as it is now.
TEST_F(RegistryTest, ReleasedIndexesAreMadeAgainInTheOrderOfInsertion)
{
    // `a` and `c` are equal, so the table can tell whether the order of insertion survives: `{7}`
    // has to give the scanner on `a` each time, not the later one on `c`.
    CBSet a = MakeBSet({7});
    CBSet b = MakeBSet({7, 9});
    CBSet c = MakeBSet({7});
    CBSet none;
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", ignore));
    CMVScanner* onA = Combined(&a);
    CMVScanner* onB = Combined(&b);
    CMVScanner* onC = Combined(&c);
    CMVScanner* ignoring = Combined(&b, ignore);
    const CBSet seven = MakeBSet({7});
    const CBSet both = MakeBSet({7, 9});
    const CBSet nine = MakeBSet({9});
    struct SRow {
        CMVIgnoreScanner* ignore;
        bool sameFirst;
        const CBSet* tokens;
        CMVScanner* expected;
    } rows[] = {
        {nullptr, true, &seven, onA},    {nullptr, true, &both, onB},
        {nullptr, true, &nine, nullptr}, {nullptr, false, &nine, onA},
        {ignore, true, &both, ignoring}, {ignore, false, &seven, ignoring},
        {ignore, true, &seven, nullptr},
    };
    // The same table is asked in three states: after filing, after a release, and after a release
    // followed by an insert. The searches themselves make the indexes again, which is why the
    // second release has something to drop.
    const auto answers = [&](const char* when) {
        for (const SRow& row : rows)
            EXPECT_EQ(m_store.FindScanner(row.ignore, nullptr, nullptr, row.sameFirst, row.tokens,
                                          &none, ""),
                      row.expected)
                << when << ": " << (row.ignore ? "ignoring " : "") << row.sameFirst << " "
                << row.tokens->Count();
    };
    answers("filed");
    m_store.ReleaseLookupIndexes();
    answers("released");
    m_store.ReleaseLookupIndexes();
    CBSet d = MakeBSet({7});
    CMVScanner* onD = Combined(&d);
    // Four scanners came before, so the number is 4: releasing the indexes drops the means of
    // searching, not the scanners or their count.
    EXPECT_EQ(onD->GetName(), "e_scanner_4");
    answers("filed again with a later scanner");

    // Released, a grown set is filed as it is when the search needs it.
    m_store.ReleaseLookupIndexes();
    // Read before the call so that its one refiling can be told from the earlier ones. Then `a` is
    // `{7, 9}` and, made first, answers ahead of `b`, while `{7}` falls to `c`.
    const uint64_t refilings = m_store.ScannerRefilings();
    a.Add(9);
    m_store.RefileScanners();
    EXPECT_EQ(m_store.ScannerRefilings(), refilings + 1);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &both, &none, ""), onA);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &seven, &none, ""), onC);
}

TEST_F(RegistryTest, GlobalScannersBelongToTheActualRecord)
{
    EXPECT_EQ(m_store.GetGlobalIgnoreScanner(), nullptr);
    CBSet tokens;
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", ignore));
    CMVScanner* global = Combined(&tokens, ignore);
    m_store.SetGlobalScanner(global);
    m_store.SetGlobalAnyScanner(global);
    EXPECT_EQ(m_store.GetGlobalScanner(), global);
    EXPECT_EQ(m_store.GetGlobalAnyScanner(), global);
    // The ignore part is read from the global scanner, so it is null before one is set. The
    // literal part is null because this scanner has none.
    EXPECT_EQ(m_store.GetGlobalIgnoreScanner(), ignore);
    EXPECT_EQ(m_store.GetGlobalLiteralScanner(), nullptr);
    // The inclusion gets a record of its own. Once that is the actual one, the getters answer for
    // it, and the scanner set before under the other record is out of sight.
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    ASSERT_TRUE(m_store.SetActualSubData("X", systype::kInclusion));
    EXPECT_EQ(m_store.GetGlobalScanner(), nullptr);
    EXPECT_EQ(m_store.GetGlobalRegexScanner(), nullptr);
    // The inclusion's start rule was never registered in its record.
    EXPECT_EQ(ErrorOf([&] { m_store.ParseGlobalScanner(); }),
              "Internal error : start rule not registered");
    m_store.Register(Head("X"));
    HandPlugin(&m_state);
    m_store.ParseGlobalScanner(true, true);
    EXPECT_EQ(DumpBSet(m_store.GetAllSubTokensSet()), "{}");
    // No record of this name and kind was made, so the call leaves no actual record at all rather
    // than the previous one. Parsing and setting then raise the internal error instead of working
    // on a null record.
    m_store.SetActualSubData("none", systype::kLookAhead);
    EXPECT_EQ(ErrorOf([&] { m_store.ParseGlobalScanner(); }),
              "Internal error : m_pActualSubData == NULL");
    EXPECT_EQ(ErrorOf([&] { m_store.SetGlobalScanner(nullptr); }),
              "Internal error : m_pActualSubData == NULL");
}

TEST_F(RegistryTest, ClearLocalScannerKeepsOnlyTheCombinedScanners)
{
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", new CMVIgnoreScanner));
    ASSERT_TRUE(m_store.InsertIgnoreRegexScanner("\\s", new CMVIgnoreScanner));
    // A key of its own for searching: the inserted keys belong to the store, which deletes them
    // with their parts, so none of them may be used to ask afterwards.
    std::unique_ptr<SScannerKey> probe(Key({7}));
    ASSERT_TRUE(m_store.InsertLiteralScanner(Key({7}), new CMVLiteralScanner(nullptr, false)));
    ASSERT_TRUE(m_store.InsertRegexScanner(Key({7}), new CMVRegexScanner(nullptr, false, true)));
    auto* skipNode = m_store.Register(new CProduction_SKIP(0, Head("S"), "", ENodeKind::SKIP));
    ASSERT_TRUE(
        m_store.InsertSkipScanner(skipNode, new CMVSkipScanner(nullptr, true, false, false, true)));
    CBSet tokens;
    CMVScanner* plain = Combined(&tokens);
    // Gives the check below something to show: clearing the local scanners also drops the plugin
    // from the state.
    HandPlugin(&m_state);

    m_store.ClearLocalScanner();
    EXPECT_EQ(m_store.FindIgnoreCharScanner("SP"), nullptr);
    EXPECT_EQ(m_store.FindIgnoreRegexScanner("\\s"), nullptr);
    EXPECT_EQ(m_store.FindLiteralScanner(probe.get()), nullptr);
    EXPECT_EQ(m_store.FindRegexScanner(probe.get()), nullptr);
    EXPECT_EQ(m_store.FindSkipScanner(skipNode), nullptr);
    EXPECT_EQ(m_state.Plugin(), nullptr);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, false, &tokens, nullptr, ""), plain);
    // A new part is numbered from its emptied container.
    auto* again = new CMVLiteralScanner(nullptr, false);
    ASSERT_TRUE(m_store.InsertLiteralScanner(Key({7}), again));
    EXPECT_EQ(again->GetName(), "e_litscanner_0");
}

// A set that held a high element, since removed: its words above the top are
// zero, and it must count as the set without them.
CBSet ShrunkSet(std::initializer_list<int32_t> elements, int32_t removed)
{
    CBSet set = MakeBSet(elements);
    // `removed` must not be one of `elements`, or the set would lose it. For example `{3, 9}`
    // grows to hold 400 and shrinks again: two elements are left, but the set has been larger than
    // one made by `MakeBSet({3, 9})`.
    set.Add(removed);
    set.Remove(removed);
    return set;
}

struct EqualSetsRow {
    const char* label;
    CBSet stored;  // the set the scanner or key was registered with
    CBSet asked;   // an equal set built another way
};

std::vector<EqualSetsRow> EqualSetsRows()
{
    return {
        {"high element removed", ShrunkSet({3, 9}, 400), MakeBSet({3, 9})},
        {"elements in reverse order", MakeBSet({1, 17, 33, 130, 200}),
         MakeBSet({200, 130, 33, 17, 1})},
        {"empty after growth", ShrunkSet({}, 300), CBSet()},
        {"heap words against inline words", ShrunkSet({5, 64}, 1000), MakeBSet({64, 5})},
    };
}

TEST_F(RegistryTest, EqualSetsBuiltApartFindOneAnother)
{
    for (const EqualSetsRow& row : EqualSetsRows()) {
        SCOPED_TRACE(row.label);
        // A row means something only if its two sets compare equal; the lookups below then have to
        // agree with `==` and not with the way a set came about.
        ASSERT_EQ(row.stored, row.asked);
        m_store.Clear(false);
        m_store.Init(Head("S"), &m_state);
        CBSet none;
        CMVScanner* stored = Combined(&row.stored);
        EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &row.asked, &none, ""),
                  stored);
        auto* literal = new CMVLiteralScanner(nullptr, false);
        SScannerKey* key = Key({});
        key->m_Symnos = row.stored;
        ASSERT_TRUE(m_store.InsertLiteralScanner(key, literal));
        SScannerKey asked;
        asked.m_Symnos = row.asked;
        EXPECT_EQ(m_store.FindLiteralScanner(&asked), literal);
        m_store.ClearLocalScanner();
    }
}

TEST_F(RegistryTest, FirstRegisteredOfTheAcceptedScannersIsShared)
{
    CBSet x = MakeBSet({7, 8});
    CBSet y = MakeBSet({7, 9});
    CBSet other = MakeBSet({99});
    CBSet none;
    CBSet dynamic = MakeBSet({12});
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", ignore));
    // Many scanners with the same parts come first, so that the search has
    // company to pass over.
    std::vector<CBSet> fillers(60);
    std::vector<CMVScanner*> filled;
    for (std::size_t i = 0; i < fillers.size(); ++i) {
        fillers[i] = MakeBSet({20 + static_cast<int32_t>(i)});
        filled.push_back(Combined(&fillers[i], ignore));
    }
    CMVScanner* onX = Combined(&x, ignore);
    CMVScanner* onY = Combined(&y, ignore);
    CMVScanner* onXAgain = Combined(&x, ignore);
    CMVScanner* withDynamic = Combined(&x, ignore);
    withDynamic->AddDynSymnos(&dynamic);
    CMVScanner* partless = Combined(&y);
    // The 60 fillers take the numbers 0 to 59, `onX` 60 and `onY` 61, so this scanner has 62 even
    // though its set was used before.
    EXPECT_EQ(onXAgain->GetName(), "e_scanner_62");

    struct Row {
        const char* label;
        CMVIgnoreScanner* ignore;
        bool sameFirst;
        const CBSet* tokens;
        const CBSet* dynamic;
        CMVScanner* expected;
    };
    const Row rows[] = {
        {"first of two equal scanners", ignore, true, &x, &none, onX},
        {"set between equal ones", ignore, true, &y, &none, onY},
        {"sets not compared: first with the parts", ignore, false, &y, &none, filled[0]},
        {"dynamic numbers tell apart", ignore, true, &x, &dynamic, withDynamic},
        {"dynamic numbers, sets not compared", ignore, false, &other, &dynamic, withDynamic},
        {"set nobody has", ignore, true, &other, &none, nullptr},
        {"other parts", nullptr, true, &y, &none, partless},
        {"other parts, other set", nullptr, true, &x, &none, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(m_store.FindScanner(row.ignore, nullptr, nullptr, row.sameFirst, row.tokens,
                                      row.dynamic, ""),
                  row.expected);
    }

    // Registered twice, a scanner is still found once, in its first place.
    m_store.InsertScanner(onY);
    EXPECT_EQ(onY->GetName(), "e_scanner_65");
    EXPECT_EQ(m_store.FindScanner(ignore, nullptr, nullptr, true, &y, &none, ""), onY);
    CMVScanner* next = Combined(&other, ignore);
    EXPECT_EQ(next->GetName(), "e_scanner_65");
}

TEST_F(RegistryTest, ClearedStoreFindsNoneOfItsFormerScanners)
{
    CBSet tokens = MakeBSet({7});
    CBSet none;
    Combined(&tokens);
    // Clearing has to empty the search indexes along with the scanners; an entry left behind would
    // lead to an object the store no longer keeps. The numbering starts at 0 again too.
    m_store.Clear(false);
    m_store.Init(Head("S"), &m_state);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &tokens, &none, ""), nullptr);
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, false, &tokens, &none, ""), nullptr);
    CMVScanner* fresh = Combined(&tokens);
    EXPECT_EQ(fresh->GetName(), "e_scanner_0");
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &tokens, &none, ""), fresh);
}

TEST_F(RegistryTest, KeysApartByAFlagOrAnElementFindOnlyTheirOwnParts)
{
    struct Row {
        std::initializer_list<int32_t> symbols;
        bool separated;
        bool ignoreCase;
    };
    // Every flag pair over the same sets, and sets one element apart.
    const Row rows[] = {
        {{7}, true, false},          {{7}, false, false},         {{7}, true, true},
        {{7}, false, true},          {{7, 8}, true, false},       {{8}, true, false},
        {{7, 200}, true, false},     {{200}, true, false},        {{}, true, false},
        {{7, 8, 9, 64}, true, true}, {{7, 8, 9, 65}, true, true},
    };
    std::vector<CMVLiteralScanner*> literals;
    std::vector<CMVRegexScanner*> regexes;
    for (const Row& row : rows) {
        literals.push_back(new CMVLiteralScanner(nullptr, false));
        ASSERT_TRUE(m_store.InsertLiteralScanner(Key(row.symbols, row.separated, row.ignoreCase),
                                                 literals.back()));
        regexes.push_back(new CMVRegexScanner(nullptr, false, true));
        ASSERT_TRUE(m_store.InsertRegexScanner(Key(row.symbols, row.separated, row.ignoreCase),
                                               regexes.back()));
    }
    // The 11 keys all differ, so no insert is refused and the number in each name equals the row's
    // index. The searches start when all parts are in, so each key has ten others it could be
    // mistaken for.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const std::unique_ptr<SScannerKey> asked(
            Key(rows[i].symbols, rows[i].separated, rows[i].ignoreCase));
        EXPECT_EQ(m_store.FindLiteralScanner(asked.get()), literals[i]);
        EXPECT_EQ(m_store.FindRegexScanner(asked.get()), regexes[i]);
        EXPECT_EQ(literals[i]->GetName(), "e_litscanner_" + std::to_string(i));
        EXPECT_EQ(regexes[i]->GetName(), "e_rgxscanner_" + std::to_string(i));
    }
}

TEST_F(RegistryTest, SearchesWithoutSetsSeeScannersInsertedAfterEarlierSearches)
{
    CBSet x = MakeBSet({7});
    CBSet y = MakeBSet({8});
    CBSet none;
    auto* ignore = new CMVIgnoreScanner;
    ASSERT_TRUE(m_store.InsertIgnoreCharScanner("SP", ignore));
    // `x` is passed but, with false before it, not compared, so the answer is the first scanner
    // that has exactly these parts, whatever its set.
    const auto partsOnly = [&](CMVIgnoreScanner* parts) {
        return m_store.FindScanner(parts, nullptr, nullptr, false, &x, &none, "");
    };
    // Asked before there is a combined scanner: the empty answer must not be kept, or the scanner
    // inserted next would be missed.
    EXPECT_EQ(partsOnly(ignore), nullptr);
    CMVScanner* first = Combined(&y, ignore);
    EXPECT_EQ(partsOnly(ignore), first);
    EXPECT_EQ(partsOnly(nullptr), nullptr);
    CMVScanner* partless = Combined(&y);
    CMVScanner* second = Combined(&x, ignore);
    // A search with sets between them leaves the grouping by parts alone.
    EXPECT_EQ(m_store.FindScanner(ignore, nullptr, nullptr, true, &x, &none, ""), second);
    EXPECT_EQ(partsOnly(nullptr), partless);
    EXPECT_EQ(partsOnly(ignore), first);
    // Released and made again from the start, the groups answer alike.
    m_store.ReleaseLookupIndexes();
    EXPECT_EQ(partsOnly(ignore), first);
    // The order is now `first`, `partless`, `second`, `later`. A search with `{7}` gives `later`,
    // as `partless` has `{8}`; without sets `partless` comes first. The insert after that makes
    // the fifth scanner and gets number 4.
    CMVScanner* later = Combined(&x);
    m_store.ReleaseLookupIndexes();
    EXPECT_EQ(m_store.FindScanner(nullptr, nullptr, nullptr, true, &x, &none, ""), later);
    EXPECT_EQ(partsOnly(nullptr), partless);
    EXPECT_EQ(Combined(&x, ignore)->GetName(), "e_scanner_4");
    EXPECT_EQ(partsOnly(ignore), first);
}

}  // namespace

// Overlaps between sub-grammar records and their melting, replayed in the
// compiler driver's calling order by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/tests/store_fixture.h"
#include "grammar/production_sem.h"

namespace {

// Helpers for building records and describing what melting leaves. A record made by Record()
// starts with exactly one SEM node, so the node count of an absorber tells how many such records
// went into it.
class MeltTest : public StartedStoreFixture {
protected:
    // The record of `name` with `type`, made and filled with its own start
    // link and one SEM node; the main record stays actual.
    CCoSubData* Record(const std::string& name, signed char type)
    {
        bool made = false;
        switch (type) {
        case systype::kInclusion:
            made = m_store.NewSubDataForInclusion(name);
            break;
        case systype::kUsedByItp:
            made = m_store.NewSubDataUsedByItp(Head(name));
            break;
        default:
            made = m_store.NewSubDataForLookAhead(Head(name));
            break;
        }
        EXPECT_TRUE(made) << name;
        // Register and Sem below act on the actual record, so the new one has to be selected
        // before it is filled.
        Select(name, type);
        m_store.Register(Head(name));
        Sem(Head(name));
        // The pointer is fetched before the main record becomes actual again, otherwise the caller
        // would get the main record.
        CCoSubData* record = m_store.GetActualSubData();
        m_store.SetActualSubData("", systype::kMain);
        return record;
    }
    void Select(const std::string& name, signed char type)
    {
        // A failing ASSERT leaves only this helper; the calling test runs on with whatever record
        // is actual.
        ASSERT_TRUE(m_store.SetActualSubData(name, type)) << name;
    }
    // The records left, as "name:type" per lexical state.
    std::string States() const
    {
        std::string text;
        // The key is the record's name and the second half of the value its type number: "A:1" is
        // an inclusion record, type 2 is kUsedByItp, 3 is kLookAhead, and "S:0" is the main
        // record.
        for (const auto& entry : m_store.LexicalStates())
            text += entry.first + ":" + std::to_string(entry.second.second) + " ";
        return text;
    }
    // The absorber's own start link comes first, followed by those it took over. A null link is
    // spelled out, so it cannot pass unnoticed as a missing entry.
    static std::string Starts(const CCoSubData* record)
    {
        std::string text;
        for (CProduction_LINK* link : record->MeltedStartrules())
            text += (link ? link->GetName() : std::string("<null>")) + " ";
        return text;
    }
    static size_t NodeCount(const CCoSubData* record)
    {
        return static_cast<size_t>(
            std::distance(record->NodeVals().begin(), record->NodeVals().end()));
    }
};

// A link nobody holds gives an empty name, and asking for its overlap is an error. Alpha's link is
// then held by two inclusion records, and Alpha is found although Beta was made earlier. Once the
// main record lists Beta's link too, the main record comes before the inclusion record.
TEST_F(MeltTest, TheFirstHolderInSearchOrderIsFound)
{
    EXPECT_EQ(m_store.FindFirstSystemnameOf(Head("C")), "");
    EXPECT_EQ(ErrorOf([&] { m_store.AddOverlap(Head("C")); }),
              "Internal error : subdata not found");
    Record("Beta", systype::kInclusion);
    Record("Alpha", systype::kInclusion);
    Select("Beta", systype::kInclusion);
    m_store.Register(Head("Alpha"));
    EXPECT_EQ(m_store.FindFirstSystemnameOf(Head("Alpha")), "Alpha");
    EXPECT_EQ(m_store.FindFirstSystemnameOf(Head("Beta")), "Beta");
    Select("S", systype::kMain);
    m_store.Register(Head("Beta"));
    EXPECT_EQ(m_store.FindFirstSystemnameOf(Head("Beta")), "S");
    // Holding the same link does not make an overlap by itself; without AddOverlap nothing melts
    // and the three records remain.
    EXPECT_TRUE(m_store.MeltOverlaps());
    EXPECT_EQ(States(), "Alpha:1 Beta:1 S:0 ");
}

// A record has one melting target at a time. The main record's overlap with A redirects A from L
// to S, so L is no longer involved and survives. The single node counted in S is the SEM node of
// A; S had none.
TEST_F(MeltTest, TheMainRecordAbsorbsEveryHolderItReaches)
{
    Record("A", systype::kInclusion);
    Record("L", systype::kLookAhead);
    Select("A", systype::kInclusion);
    m_store.AddOverlap(Head("L"));  // A -> L
    Select("S", systype::kMain);
    m_store.AddOverlap(Head("S"));  // the actual record itself: nothing
    m_store.AddOverlap(Head("A"));  // A -> S, replacing A -> L
    m_store.MeltOverlaps();
    EXPECT_EQ(States(), "L:3 S:0 ");
    EXPECT_EQ(Starts(m_store.GetMainSubData()), "S A ");
    EXPECT_EQ(NodeCount(m_store.GetMainSubData()), 1u);
}

struct DirectionRow {
    const char* holder;  // the record found for the second overlap
    signed char holderType;
    const char* states;    // the records left
    const char* absorber;  // the record that took the others
    const char* starts;    // its start links
};

class OverlapDirectionTest : public MeltTest, public ::testing::WithParamInterface<DirectionRow> {};

// The first overlap makes the actual record A point to the holder found, L. The second finds A
// already bound, so L's type is compared with the new holder's. For P, 2 is less than 3 and L is
// redirected to P; for L2 the types are equal, so L stays the absorber and L2 points to it.
TEST_P(OverlapDirectionTest, TheSmallerTypeAbsorbs)
{
    const DirectionRow& row = GetParam();
    Record("A", systype::kInclusion);
    Record("L", systype::kLookAhead);
    Record(row.holder, row.holderType);
    Select("A", systype::kInclusion);
    m_store.AddOverlap(Head("L"));
    m_store.AddOverlap(Head(row.holder));
    m_store.MeltOverlaps();
    EXPECT_EQ(States(), row.states);
    // kAny finds the absorber by name alone, so a row need not state its type.
    ASSERT_TRUE(m_store.SetActualSubData(row.absorber, systype::kAny));
    std::string starts;
    for (CProduction_LINK* link : m_store.MeltedStartrules()) starts += link->GetName() + " ";
    EXPECT_EQ(starts, row.starts);
    // One SEM node from each of the three records, whichever of them absorbs.
    EXPECT_EQ(NodeCount(m_store.GetActualSubData()), 3u);
}

INSTANTIATE_TEST_SUITE_P(Rows, OverlapDirectionTest,
                         ::testing::Values(
                             // A -> L, then L -> P: both melt into P.
                             DirectionRow{"P", systype::kUsedByItp, "P:2 S:0 ", "P", "P A L "},
                             // A -> L, then L2 -> L: both melt into L.
                             DirectionRow{"L2", systype::kLookAhead, "L:3 S:0 ", "L", "L A L2 "}));

// With A -> B and B -> C, A's content must end up in C and not be lost with B. Number 20, entered
// as dynamic in A, arrives in C's dynamic set but not in its set of all tokens.
TEST_F(MeltTest, ChainsMeltIntoTheirLastRecord)
{
    Record("A", systype::kInclusion);
    Record("B", systype::kInclusion);
    CCoSubData* c = Record("C", systype::kInclusion);
    Select("A", systype::kInclusion);
    m_store.AddOverlap(Head("B"));
    CCoSubData* a = m_store.GetActualSubData();
    a->AddDynamicSym(20);
    Select("B", systype::kInclusion);
    m_store.AddOverlap(Head("C"));
    // A node listed by two records is listed once after melting.
    CProduction* shared = *c->NodeVals().begin();
    // B now lists its own node and C's. Adding up the lists would give four entries, but three
    // distinct nodes remain.
    m_store.GetActualSubData()->Register(shared);
    m_store.SetActualSubData("S", systype::kMain);
    m_store.MeltOverlaps();
    EXPECT_EQ(States(), "C:1 S:0 ");
    EXPECT_EQ(Starts(c), "C A B ");
    EXPECT_EQ(NodeCount(c), 3u);
    EXPECT_EQ(DumpBSet(c->GetAllSubDynsSet()), "{20}");
    EXPECT_FALSE(c->GetAllSubTokensSet().Contains(20));
    EXPECT_EQ(m_store.FindInclusionData("A"), nullptr);
    EXPECT_EQ(m_store.FindInclusionData("C"), c);
    // The inclusion node outlives its melted record.
    EXPECT_TRUE(m_store.NewSubDataForInclusion("A"));
    // The true result above therefore does not promise a record: A is a known inclusion already,
    // and no new record is made for it.
    EXPECT_EQ(m_store.FindInclusionData("A"), nullptr);
}

TEST_F(MeltTest, WithoutOverlapsNothingChanges)
{
    Record("A", systype::kInclusion);
    EXPECT_TRUE(m_store.MeltOverlaps());
    EXPECT_EQ(States(), "A:1 S:0 ");
    EXPECT_EQ(Starts(m_store.GetMainSubData()), "S ");
}

// ---- mended faults ----

struct CycleRow {
    std::vector<const char*> members;  // each overlaps the next, the last the first
    const char* starts;                // the absorber's start links
};

class OverlapCycleTest : public MeltTest, public ::testing::WithParamInterface<CycleRow> {};

// Following targets naively would never end here, since A -> B -> A has no last record. The first
// member is expected to absorb the others, in the order in which the overlaps were added.
TEST_P(OverlapCycleTest, ACycleMeltsIntoOneAbsorber)
{
    const std::vector<const char*>& members = GetParam().members;
    for (const char* name : members) Record(name, systype::kInclusion);
    for (size_t i = 0; i < members.size(); ++i) {
        Select(members[i], systype::kInclusion);
        // The modulo closes the ring: with three members, i = 2 gives 3 % 3 = 0, so C overlaps A.
        m_store.AddOverlap(Head(members[(i + 1) % members.size()]));
    }
    EXPECT_TRUE(m_store.MeltOverlaps());
    CCoSubData* absorber = m_store.FindInclusionData(members[0]);
    ASSERT_NE(absorber, nullptr);
    EXPECT_EQ(States(), std::string(members[0]) + ":1 S:0 ");
    EXPECT_EQ(Starts(absorber), GetParam().starts);
    EXPECT_EQ(NodeCount(absorber), members.size());
    // The last actual record was melted away: its absorber is actual now.
    EXPECT_EQ(m_store.GetActualSubData(), absorber);
}

INSTANTIATE_TEST_SUITE_P(Rows, OverlapCycleTest,
                         ::testing::Values(CycleRow{{"A", "B"}, "A B "},
                                           CycleRow{{"A", "B", "C"}, "A B C "}));

// Both records named A are set to melt into S. The inclusion record melts first and takes the
// shared lexical state with it, so the kUsedByItp record fails. It must then keep its node, while
// S holds just the inclusion record's node and start link.
TEST_F(MeltTest, AMissingLexicalStateLeavesTheRecordUnmelted)
{
    // Two records of one name share one lexical state: melting the first
    // removes it, so the second has none.
    CCoSubData* inclusion = Record("A", systype::kInclusion);
    CCoSubData* used = Record("A", systype::kUsedByItp);
    m_store.AddOverlap(Head("A"));  // the inclusion record holds A first
    Select("A", systype::kUsedByItp);
    CProduction* node = *used->NodeVals().begin();
    // Head("A") would lead to the inclusion record again. A link that only the kUsedByItp record
    // holds makes the next overlap find that one.
    CProduction_LINK* own = new CProduction_LINK("Own", "");
    m_store.AddTestLink(own);
    m_store.Register(own);
    Select("S", systype::kMain);
    m_store.AddOverlap(own);
    (void)inclusion;
    EXPECT_EQ(ErrorOf([&] { m_store.MeltOverlaps(); }),
              "Internal error : could not fin lexical state");
    EXPECT_EQ(m_store.FindUsedByItpData("A"), used);
    EXPECT_EQ(NodeCount(used), 1u);
    EXPECT_EQ(*used->NodeVals().begin(), node);
    EXPECT_EQ(NodeCount(m_store.GetMainSubData()), 1u);
    EXPECT_EQ(Starts(m_store.GetMainSubData()), "S A ");
    // The unmelted record still lists this link, so the store is cleared before the link is
    // deleted.
    m_store.Clear(false);
    delete own;
}

// A is created without registering its own head, so there is no start link to pass on. Melting
// must skip it; otherwise Starts would show "<null>" after B.
TEST_F(MeltTest, AnAbsorbedRecordWithoutItsStartLinkAddsNoStartLink)
{
    CCoSubData* b = Record("B", systype::kInclusion);
    ASSERT_TRUE(m_store.NewSubDataForInclusion("A"));
    Select("A", systype::kInclusion);
    m_store.AddOverlap(Head("B"));
    m_store.SetActualSubData("S", systype::kMain);
    m_store.MeltOverlaps();
    EXPECT_EQ(States(), "B:1 S:0 ");
    EXPECT_EQ(Starts(b), "B ");
}

// Selecting a name that does not exist leaves no actual record. AddOverlap must then fail before
// storing anything, and MeltOverlaps must still cope without an actual record.
TEST_F(MeltTest, OverlapWithoutActualRecordRecordsNothing)
{
    Record("A", systype::kInclusion);
    m_store.SetActualSubData("none", systype::kInclusion);
    EXPECT_EQ(ErrorOf([&] { m_store.AddOverlap(Head("A")); }),
              "Internal error : m_pActualSubData == NULL");
    EXPECT_EQ(ErrorOf([&] { m_store.MeltedStartrules(); }),
              "Internal error : m_pActualSubData == NULL");
    m_store.MeltOverlaps();
    EXPECT_EQ(States(), "A:1 S:0 ");
}

}  // namespace

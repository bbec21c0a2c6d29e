// The compile store's sub-grammar queues and records, replayed in the
// compiler driver's calling order by hand.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "compiler/tests/store_fixture.h"
#include "grammar/production_incl.h"

namespace {

// Drives a compile store by hand through the steps of a compilation: start productions are queued,
// records are made for them, one record is selected as the actual one, and productions or tokens
// are registered in it. Making a record does not select it, so a test that needs another record
// calls SetActualSubData before it registers. Emptying a queue leaves the lasting collection
// beside it untouched. The two-thread test uses a separate struct, so that its stores share no
// project or error list.
class SubGrammarTest : public StartedStoreFixture {
protected:
    // The range is taken by value, so stepping uses up a copy. Each key gets a space behind it: a
    // single entry A gives "A ".
    template <class Range>
    static std::string Keys(Range range)
    {
        std::string keys;
        while (range.Step()) keys += range.Current()->first + " ";
        return keys;
    }
};

TEST_F(SubGrammarTest, TemporaryLinksKeepTheFirstLinkOfAName)
{
    EXPECT_TRUE(m_store.TempLinks().AtEnd());
    EXPECT_FALSE(m_store.TempLinks().Step());
    CProduction_LINK other("A", "");
    EXPECT_TRUE(m_store.AddTempLink(Head("A")));
    EXPECT_FALSE(m_store.AddTempLink(&other));
    EXPECT_TRUE(m_store.HasTempLinks());
    auto links = m_store.TempLinks();
    ASSERT_TRUE(links.Step());
    EXPECT_EQ(links.Current()->second, Head("A"));
    m_store.ClearTempLinks();
    EXPECT_FALSE(m_store.HasTempLinks());
}

TEST_F(SubGrammarTest, InclusionsAreQueuedOnceAndRecordedInTheActualRecord)
{
    EXPECT_EQ(ErrorOf([&] { m_store.AddStartProdForInclusion(nullptr); }),
              "Internal error : xpLink in AddStartProdForInclusion");
    EXPECT_TRUE(m_store.AddStartProdForInclusion(Head("A")));
    EXPECT_FALSE(m_store.AddStartProdForInclusion(Head("A")));
    EXPECT_EQ(Keys(m_store.TempNewStartProdForInclusion()), "A ");

    // Once X has a record it needs no queueing: the next add still returns true, but the queue
    // keeps only A. The name is recorded all the same, in the main record, which is still the
    // actual one.
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    EXPECT_TRUE(m_store.AddStartProdForInclusion(Head("X")));
    EXPECT_EQ(Keys(m_store.TempNewStartProdForInclusion()), "A ");
    std::vector<std::string> names(m_store.GetMainSubData()->Inclusions().begin(),
                                   m_store.GetMainSubData()->Inclusions().end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "X"}));

    m_store.ClearTempNewStartProdForInclusion();
    EXPECT_FALSE(m_store.HasTempNewStartProdForInclusion());
    EXPECT_EQ(Keys(m_store.InclusionStartProds()), "A ");
}

// A store of its own on a project of its own, as each engine has one.
struct SOwnStore {
    // The members are built in declaration order, so errors and project exist when the store
    // receives their addresses. The project is filled only in the body, and its tokens get their
    // regular expressions before Init starts the store on S.
    SOwnStore() : store(&errors, &project), state(nullptr, kText, kText)
    {
        auto in = InputOf(CMvpWriter().ProjectFile(StoreTestProject()).Bytes());
        CSerReaderBinary reader(in);
        project.SerRead(reader);
        ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(), errors, true);
        store.Init(project.FindProduction("S"), &state);
        store.Register(project.FindProduction("S"));
    }
    // The store was given the addresses of this object's own errors and project, so a copied store
    // would lead back to the original's members.
    SOwnStore(const SOwnStore&) = delete;
    SOwnStore& operator=(const SOwnStore&) = delete;
    // The body runs while the members are still alive. Clearing the store drops the inclusion
    // nodes, so the project's heads must let go of them before the project is destroyed.
    ~SOwnStore()
    {
        store.Clear(false);
        for (auto it = project.GetProductionsBegin(); it != project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    static constexpr char kText[] = "";
    CMVErrorData errors;
    CMVApplData project{""};
    CCoData store;
    CCoData::ParseState state;
};

// Two engines' stores, each on a thread of its own, make and drop inclusion
// nodes at once: each store numbers its nodes and records by itself, one up
// from the last, so neither draws from the other's numbers nor sees the
// other's nodes (under the sanitizers a table the two shared would also be
// torn by the two threads' changes).
TEST(SubGrammarStores, StoresOnTwoThreadsNumberTheirInclusionsApart)
{
    SOwnStore stores[2];
    constexpr int32_t kRounds = 2000;
    // Each thread counts in its own element and the main thread reads both only after the joins,
    // so plain integers do without a lock.
    int32_t wrong[2] = {0, 0};
    auto work = [&](int which) {
        CCoData& store = stores[which].store;
        // The main record already took a serial, so the first inclusion record must come exactly
        // one after it.
        uint64_t lastSerial = store.GetMainSubData()->GetSerial();
        for (int32_t round = 1; round <= kRounds; ++round) {
            if (!store.NewSubDataForInclusion("X")) {
                ++wrong[which];
                continue;
            }
            CProduction_INCL* node = store.FindInclusion("X");
            const int32_t number = node->GetInclusionNumber();
            const uint64_t serial = store.FindInclusionData("X")->GetSerial();
            // Numbers are not reused after the nodes are dropped: round 1 expects 1, round 2
            // expects 2, up to 2000. The serial must also rise by exactly one; a single draw by
            // the other store would break that chain.
            if (number != round || store.InclusionNumbers().Find(number) != node ||
                serial != lastSerial + 1)
                ++wrong[which];
            lastSerial = serial;
            store.InclusionsSubDataClear();
            store.InclusionsClear();
            if (store.InclusionNumbers().Find(number) != nullptr) ++wrong[which];
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

TEST_F(SubGrammarTest, InclusionRecordsComeWithNodeAndLexicalState)
{
    EXPECT_EQ(m_store.GetGlobalInclusionName(), "");
    EXPECT_FALSE(m_store.HasGlobalInclusion());
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    CProduction_INCL* node = m_store.FindInclusion("X");
    CCoSubData* record = m_store.FindInclusionData("X");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSystemType(), systype::kInclusion);
    EXPECT_EQ(record->GetStartRulename(), "X");
    EXPECT_EQ(Head("X")->GetInclusionIncl(), node);
    EXPECT_EQ(node->GetLink(), Head("X"));
    auto states = m_store.LexicalStates();
    std::vector<std::pair<std::string, std::pair<CProduction_LINK*, int>>> entries(states.begin(),
                                                                                   states.end());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].first, "X");
    EXPECT_EQ(entries[1].second, std::make_pair(Head("X"), 1));
    EXPECT_EQ(m_store.GetActualSubData(), m_store.GetMainSubData());

    EXPECT_FALSE(m_store.NewSubDataForInclusion("X"));
    EXPECT_FALSE(m_store.NewSubDataForInclusion("Unknown"));
    EXPECT_EQ(m_store.FindInclusion("Unknown"), nullptr);

    m_store.SetGlobalInclusion(node);
    EXPECT_EQ(m_store.GetGlobalInclusionName(), "X");
    EXPECT_EQ(m_store.GetGlobalInclusionIncl(), node);
}

TEST_F(SubGrammarTest, InterpreterAndLookAheadQueues)
{
    // Here true means the production is still wanted, not that it was newly added: P is accepted
    // twice but queued once. After its record exists, the same call returns false.
    EXPECT_TRUE(m_store.AddStartProdUsedByItp("P"));
    EXPECT_TRUE(m_store.AddStartProdUsedByItp("P"));
    EXPECT_FALSE(m_store.AddStartProdUsedByItp("Unknown"));
    EXPECT_EQ(Keys(m_store.TempNewStartProdUsedByItp()), "P ");
    EXPECT_TRUE(m_store.NewSubDataUsedByItp(Head("P")));
    EXPECT_FALSE(m_store.NewSubDataUsedByItp(Head("P")));
    EXPECT_FALSE(m_store.AddStartProdUsedByItp("P"));
    m_store.ClearTempNewStartProdUsedByItp();
    EXPECT_FALSE(m_store.HasTempNewStartProdUsedByItp());
    EXPECT_EQ(Keys(m_store.StartProdsUsedByItp()), "P ");

    // The look-ahead queue answers differently: a repeat is refused at once, though L has no
    // record yet. After the queue is emptied L2 waits alone, but the count and the lasting
    // collection hold both.
    EXPECT_TRUE(m_store.AddLookAheadStartProd("L"));
    EXPECT_FALSE(m_store.AddLookAheadStartProd("L"));
    EXPECT_FALSE(m_store.AddLookAheadStartProd("Unknown"));
    EXPECT_TRUE(m_store.IsLookAheadStartProd(Head("L")));
    m_store.ClearTempNewStartProdForLA();
    EXPECT_TRUE(m_store.AddLookAheadStartProd("L2"));
    EXPECT_EQ(Keys(m_store.TempNewStartProdForLA()), "L2 ");
    EXPECT_EQ(m_store.LookAheadStartProdCount(), 2);
    EXPECT_EQ(Keys(m_store.LookAheadStartProds()), "L L2 ");

    EXPECT_TRUE(m_store.AddFuncUsedByItp("f"));
    EXPECT_FALSE(m_store.AddFuncUsedByItp("f"));
    EXPECT_TRUE(m_store.AddVarUsedByItp("f"));
    EXPECT_FALSE(m_store.AddVarUsedByItp("f"));
    EXPECT_EQ(m_store.GetErrorData(), &m_errors);
}

TEST_F(SubGrammarTest, LookAheadHeadsAreNotFoundByName)
{
    ASSERT_TRUE(m_store.NewSubDataForLookAhead(Head("L")));
    ASSERT_TRUE(m_store.SetActualSubData("L", systype::kLookAhead));
    m_store.Register(Head("L"));
    // S was registered during SetUp, so L gets the next number although another record is now
    // selected: numbering runs on across records.
    EXPECT_EQ(Head("L")->GetSym(), 2);
    EXPECT_EQ(Keys(m_store.LinksByName()), "S ");
    EXPECT_TRUE(m_store.RegisterByName(Head("L")));
    EXPECT_FALSE(m_store.RegisterByName(Head("L")));
    EXPECT_EQ(Keys(m_store.LookAheadLinks()), "L ");
    // The head keeps its number when another record registers it again.
    ASSERT_TRUE(m_store.SetActualSubData("S", systype::kMain));
    m_store.Register(Head("L"));
    EXPECT_EQ(Head("L")->GetSym(), 2);
    EXPECT_EQ(Keys(m_store.LookAheadLinks()), "");
}

TEST_F(SubGrammarTest, SelectionByAnyTypePrefersTheMainRecord)
{
    // S now names two records, the main one and an inclusion. kAny takes the main one, and the
    // explicit type is needed to reach the other.
    ASSERT_TRUE(m_store.NewSubDataForInclusion("S"));
    EXPECT_TRUE(m_store.SetActualSubData("S", systype::kAny));
    EXPECT_EQ(m_store.GetActualSubData(), m_store.GetMainSubData());
    EXPECT_TRUE(m_store.SetActualSubData("S", systype::kInclusion));
    EXPECT_EQ(m_store.GetActualSubData(), m_store.FindInclusionData("S"));
    ASSERT_TRUE(m_store.NewSubDataUsedByItp(Head("P")));
    // P has no main record, so kAny goes on to the one made for the interpreter.
    EXPECT_TRUE(m_store.SetActualSubData("P", systype::kAny));
    EXPECT_EQ(m_store.GetActualSubData(), m_store.FindUsedByItpData("P"));
}

TEST_F(SubGrammarTest, TokenSetsFollowTheActualRecord)
{
    m_store.DeclareToken("\"x\"", 0, true);
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    ASSERT_TRUE(m_store.SetActualSubData("X", systype::kInclusion));
    // A new record starts with an empty set even though the main record already holds the literal.
    // Declared again here it gets the same 7, so the literal has one number in both records.
    EXPECT_EQ(DumpBSet(m_store.GetAllSubLiteralsSet()), "{}");
    m_store.DeclareToken("\"x\"", 0, true);
    EXPECT_EQ(DumpBSet(m_store.GetAllSubLiteralsSet()), "{7}");
    m_store.SetActualSubData("", systype::kMain);
    EXPECT_EQ(DumpBSet(m_store.GetAllSubLiteralsSet()), "{7}");
}

TEST_F(SubGrammarTest, ClearForgetsTheQueuesAndTheGlobalInclusion)
{
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    m_store.SetGlobalInclusion(m_store.FindInclusion("X"));
    m_store.AddTempLink(Head("A"));
    m_store.AddStartProdForInclusion(Head("B"));
    m_store.AddStartProdUsedByItp("P");
    m_store.AddLookAheadStartProd("L");
    // The queues were filled above so that the checks below have something to lose. TearDown calls
    // Clear once more, so a store already cleared has to accept it.
    m_store.Clear(false);
    // The inclusion node is deleted: nothing may lead to it any more.
    EXPECT_FALSE(m_store.HasGlobalInclusion());
    EXPECT_EQ(m_store.GetGlobalInclusionName(), "");
    EXPECT_FALSE(m_store.HasTempLinks());
    EXPECT_FALSE(m_store.HasTempNewStartProdForInclusion());
    EXPECT_FALSE(m_store.HasTempNewStartProdUsedByItp());
    EXPECT_FALSE(m_store.HasTempNewStartProdForLA());
    EXPECT_EQ(m_store.LookAheadStartProdCount(), 0);
    EXPECT_TRUE(m_store.LexicalStates().AtEnd());
}

}  // namespace

// Every node kind meets each of the six visitor interfaces in the `Visit`
// for its own class; results and by-reference arguments pass through
// `Accept` unchanged; the stop test follows the compiler progress.
#include "grammar/productionsvisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "interpreter/scopes.h"
#include "tests/support/fake_progress.h"
#include "tests/support/graph_builder.h"

namespace {
// Defines the sixteen overloads of one interface: each records its class's
// name and answers `Answer`; the arguments after the node follow an empty
// macro argument, each with a leading comma.
#define RECORD_VISITS(Result, Answer, ...)                                                  \
    Result Visit(CProduction* __VA_ARGS__) override { return Seen("CProduction", Answer); } \
    Result Visit(CProduction_COND* __VA_ARGS__) override { return Seen("COND", Answer); }   \
    Result Visit(CProduction_LINK* __VA_ARGS__) override { return Seen("LINK", Answer); }   \
    Result Visit(CProduction_NT* __VA_ARGS__) override { return Seen("NT", Answer); }       \
    Result Visit(CProduction_ALT* __VA_ARGS__) override { return Seen("ALT", Answer); }     \
    Result Visit(CProduction_OPT* __VA_ARGS__) override { return Seen("OPT", Answer); }     \
    Result Visit(CProduction_OREP* __VA_ARGS__) override { return Seen("OREP", Answer); }   \
    Result Visit(CProduction_REP* __VA_ARGS__) override { return Seen("REP", Answer); }     \
    Result Visit(CProduction_T* __VA_ARGS__) override { return Seen("T", Answer); }         \
    Result Visit(CProduction_IF* __VA_ARGS__) override { return Seen("IF", Answer); }       \
    Result Visit(CProduction_BR* __VA_ARGS__) override { return Seen("BR", Answer); }       \
    Result Visit(CProduction_SEM* __VA_ARGS__) override { return Seen("SEM", Answer); }     \
    Result Visit(CProduction_INCL* __VA_ARGS__) override { return Seen("INCL", Answer); }   \
    Result Visit(CProduction_COUNT* __VA_ARGS__) override { return Seen("COUNT", Answer); } \
    Result Visit(CProduction_SKIP* __VA_ARGS__) override { return Seen("SKIP", Answer); }   \
    Result Visit(CProduction_ANY* __VA_ARGS__) override { return Seen("ANY", Answer); }

// Proves the double dispatch between sixteen node kinds and six visitor interfaces. RECORD_VISITS
// gives each visitor its overloads, which report through SRecord the class that was reached;
// `visited` holds just the last visit. The main test builds a node from each row of kKinds, calls
// Accept through the base class pointer and compares the recorded name, along with results and
// extra arguments where the interface has them. The remaining tests cover arguments filled by
// reference and the stop state a visitor takes from its progress object.
struct SRecord {
    std::string visited;
    // Records the class and answers `answer` converted to the visit's result.
    template <class Answer>
    Answer Seen(const char* name, Answer answer)
    {
        visited = name;
        return answer;
    }
    // Serves the visits that return void. A plain nullptr prefers this overload to the template,
    // whose result would be a nullptr_t that a void function cannot return.
    void Seen(const char* name, std::nullptr_t) { visited = name; }
};

struct CPlainVisitor : CProductionVisitor, SRecord {
    RECORD_VISITS(void, nullptr)
};
struct CReturnVisitor : CProdVisitorWithReturn, SRecord {
    // Read at the time of each visit, so a test can change it between two calls on one visitor.
    bool answer = true;
    RECORD_VISITS(bool, answer)
};
struct CProdPtrVisitor : CProductionVisitorProdPtr, SRecord {
    bool answer = true;
    CProduction* follow = nullptr;
    // The comma expression stores the argument first and then yields `answer`; its parentheses
    // keep the macro from taking it as two arguments.
    RECORD_VISITS(bool, (Follow(follow_), answer), , CProduction* follow_)
    void Follow(CProduction* node) { follow = node; }
};
struct CLinkVisitor : CProductionVisitorLinkParam, SRecord {
    bool answer = true;
    CProduction_LINK* head = nullptr;
    RECORD_VISITS(bool, (Head(head_), answer), , CProduction_LINK* head_)
    void Head(CProduction_LINK* node) { head = node; }
};
struct CScopeVisitor : CProductionVisitorScope, SRecord {
    itp::CScopeBase* scope = nullptr;
    // The expression ends in nullptr, so after storing the scope it selects the void overload of
    // Seen.
    RECORD_VISITS(void, (Scope(scope_), nullptr), , itp::CScopeBase* scope_)
    void Scope(itp::CScopeBase* given) { scope = given; }
};
// The set visit adds 7 to the set and stores 12 in the symbol.
struct CSetVisitor : CProductionVisitorSet, SRecord {
    CProduction_LINK* head = nullptr;
    // `Fill` changes the caller's set and symbol through the references before the visit answers
    // false.
    RECORD_VISITS(bool, (Fill(set_, symbol_, head_), false), , CBSet& set_, int32_t& symbol_,
                  CProduction_LINK* head_)
    void Fill(CBSet& set, int32_t& symbol, CProduction_LINK* given)
    {
        set.Add(7);
        symbol = 12;
        head = given;
    }
};
#undef RECORD_VISITS

struct SKind {
    const char* visit;  // the class whose `Visit` must run
    // A factory, because the nodes need different constructor arguments and a fresh builder in
    // each round. The result is converted to the base pointer, so the test's Accept calls must
    // find the real class by virtual dispatch.
    std::function<CProduction*(CGraphBuilder&)> make;
};

// One row for each overload in RECORD_VISITS. The names must match the strings there exactly:
// "CProduction" for the base class, the part after the underscore for the others.
const SKind kKinds[] = {
    {"CProduction", [](CGraphBuilder& b) { return b.Make<CProduction>(); }},
    {"COND",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_COND>(b.Terminal("t", 4), 0, nullptr, "c");
     }},
    {"LINK", [](CGraphBuilder& b) { return b.Head("P"); }},
    {"NT", [](CGraphBuilder& b) { return b.Call(b.Head("Q")); }},
    {"ALT", [](CGraphBuilder& b) { return b.Make<CProduction_ALT>(0, nullptr); }},
    {"OPT",
     [](CGraphBuilder& b) { return b.Make<CProduction_OPT>(b.Terminal("t", 4), 0, nullptr); }},
    {"OREP",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_OREP>(b.Terminal("t", 4), 0, nullptr, ENodeKind::OREP);
     }},
    {"REP",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_REP>(b.Terminal("t", 4), 0, nullptr, ENodeKind::REP);
     }},
    {"T", [](CGraphBuilder& b) { return b.Terminal("t", 4); }},
    {"IF", [](CGraphBuilder& b) { return b.Make<CProduction_IF>(0, nullptr, "c"); }},
    {"BR",
     [](CGraphBuilder& b) { return b.Make<CProduction_BR>(0, nullptr, "BREAK", false, true); }},
    {"SEM", [](CGraphBuilder& b) { return b.Action("x"); }},
    {"INCL", [](CGraphBuilder& b) { return b.Make<CProduction_INCL>(0, b.Head("C"), "C"); }},
    {"COUNT",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_COUNT>(b.Terminal("t", 4), 0, nullptr, 1u, 2u, ENodeKind::COUNT);
     }},
    {"SKIP",
     [](CGraphBuilder& b) { return b.Make<CProduction_SKIP>(0, nullptr, "", ENodeKind::SKIP); }},
    {"ANY", [](CGraphBuilder& b) { return b.Make<CProduction_ANY>(0, nullptr, ""); }},
};
}  // namespace

TEST(ProductionsVisitorTest, EveryKindReachesItsOwnVisitInEveryInterface)
{
    for (const SKind& kind : kKinds) {
        SCOPED_TRACE(kind.visit);
        CGraphBuilder b;
        CProduction* node = kind.make(b);
        CProduction_LINK* head = b.Head("H");
        CProduction* follow = b.Terminal("f", 5);

        CPlainVisitor plain;
        node->Accept(plain);
        EXPECT_EQ(plain.visited, kind.visit);

        CReturnVisitor withReturn;
        // Both answers are tried, since a single value could also come from an Accept that ignores
        // the visitor's result.
        EXPECT_TRUE(node->Accept(withReturn));
        withReturn.answer = false;
        EXPECT_FALSE(node->Accept(withReturn));
        EXPECT_EQ(withReturn.visited, kind.visit);

        CProdPtrVisitor prodPtr;
        EXPECT_TRUE(node->Accept(prodPtr, follow));
        EXPECT_EQ(prodPtr.visited, kind.visit);
        EXPECT_EQ(prodPtr.follow, follow);

        CSetVisitor set;
        CBSet tokens;
        int32_t symbol = -1;
        EXPECT_FALSE(node->Accept(set, tokens, symbol, head));
        EXPECT_EQ(set.visited, kind.visit);
        EXPECT_EQ(set.head, head);

        CLinkVisitor link;
        link.answer = false;
        EXPECT_FALSE(node->Accept(link, head));
        EXPECT_EQ(link.visited, kind.visit);
        EXPECT_EQ(link.head, head);

        CScopeVisitor scope;
        // The scope receives its own address as constructor argument, which the language permits
        // because its storage already exists. The test only compares the pointer that comes out
        // with the one that went in.
        itp::CScopeBase top(&top);
        itp::CScopeBase* someScope = &top;
        node->Accept(scope, someScope);
        EXPECT_EQ(scope.visited, kind.visit);
        EXPECT_EQ(scope.scope, someScope);
    }
}

TEST(ProductionsVisitorTest, SetInterfaceFillsTheCallersSetAndSymbol)
{
    CGraphBuilder b;
    CProduction_T* node = b.Terminal("t", 4);
    CSetVisitor visitor;
    CBSet tokens;
    // An entry made beforehand shows that the visit adds to this very set: finding both 3 and 7
    // afterwards rules out a cleared set or a filled copy.
    tokens.Add(3);
    // Starts at a value the visitor does not write, so the 12 must come from the visit.
    int32_t symbol = -1;
    node->Accept(visitor, tokens, symbol, nullptr);
    EXPECT_TRUE(tokens.Contains(7));
    EXPECT_TRUE(tokens.Contains(3));
    EXPECT_EQ(symbol, 12);
}

TEST(ProductionsVisitorTest, StopTestFollowsTheCompilerProgress)
{
    CFakeCompilerProgress progress;
    CPlainVisitor visitor;
    visitor.SetProgress(&progress);
    progress.m_bContinue = false;
    EXPECT_FALSE(visitor.TestContinue());
    // IsStopped reports the outcome of the last TestContinue. The call list at the end holds two
    // entries for four questions, so IsStopped does not ask the progress through TestContinue
    // itself.
    EXPECT_TRUE(visitor.IsStopped());
    progress.m_bContinue = true;
    // A stop is not final: once the progress allows it again, the next TestContinue clears it.
    EXPECT_TRUE(visitor.TestContinue());
    EXPECT_FALSE(visitor.IsStopped());
    EXPECT_EQ(progress.m_vCalls, (std::vector<std::string>{"TestContinue", "TestContinue"}));
}

TEST(ProductionsVisitorTest, CommandLineProgressAlwaysLetsAPassGoOn)
{
    // No SetProgress call is made here, so the visitor answers with the progress it has from the
    // start.
    CReturnVisitor visitor;
    EXPECT_TRUE(visitor.TestContinue());
    EXPECT_FALSE(visitor.IsStopped());
}

// `CVisitorGenGraph`: the first analysis pass over the graphs the rule parser
// built. For each rule it links every node to the owner of its chain (the
// rule head or the enclosing structure), marks every node that has a
// predecessor in its chain, names the structure and semantic-action nodes
// ("OptRep0_of_expr", "Alt0_of_OptRep0_of_expr") and gives terminals, calls
// and inclusions generated names of their own ("Plus_T0_of_expr",
// "term_NT1_of_expr"); calls and inclusions take their called rule's
// parameter declaration.
// Invariants: the ten counters restart at 0 with every rule and run on
// through nested chains in the order the walk meets the nodes (pre-order,
// alternatives in source order, an IF branch before its ELSE branch).
// Ownership: owns nothing; names and flags go into the nodes.
// Not the follow links: `CVisitorCompFollowNode` gives those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/prodtypes.h"
#include "grammar/productionsvisitor.h"

class CVisitorGenGraph : public CProductionVisitorLinkParam {
public:
    CVisitorGenGraph() = default;
    ~CVisitorGenGraph() override;

    bool Visit(CProduction* node, CProduction_LINK* head) override;
    bool Visit(CProduction_COND* node, CProduction_LINK* head) override;
    bool Visit(CProduction_LINK* node, CProduction_LINK* head) override;
    bool Visit(CProduction_NT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_ALT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_OPT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_OREP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_REP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_T* node, CProduction_LINK* head) override;
    bool Visit(CProduction_IF* node, CProduction_LINK* head) override;
    bool Visit(CProduction_BR* node, CProduction_LINK* head) override;
    bool Visit(CProduction_SEM* node, CProduction_LINK* head) override;
    bool Visit(CProduction_INCL* node, CProduction_LINK* head) override;
    bool Visit(CProduction_COUNT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_SKIP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_ANY* node, CProduction_LINK* head) override;

    // One rule: counters reset, then its body. Always true.
    virtual bool operator()(CProduction_LINK* head);
    // Walks the chain from `first` under the current owner, and every chain
    // nested in it, on a stack of the heap; answers the chain's first node.
    // A chain nested deeper than the graph nesting limit is refused with
    // `CWhatError` "production graph nested too deeply (limit is N)".
    virtual CProduction* GenGraph(CProduction* first, CProduction_LINK* head);

    void NTInit();
    // The next generated name of a node of `kind` (a type code), counting it;
    // `symbol` is used by terminals (3) and calls (2) only. Another kind is
    // refused with `CWhatError` "inpropriate type for subnode".
    std::string NextSubNodeName(const std::string& symbol, ENodeKind kind,
                                const std::string& owner);

private:
    // Link, successor flag and actual node of a node that walks no chain.
    void Place(CProduction* node);
    // The common visit of option, loops and conditional loop.
    bool VisitBody(CProduction* node, ENodeKind kind);
    // Names a structure node after its owner.
    void NameStructure(CProduction* node, ENodeKind kind);
    // Notes a chain nested in the node being visited, owned by `owner`, for
    // the walk to take up after the visit; `linkFirst`: the owner takes its
    // first node before the walk reaches it (alternatives and IF branches).
    void NoteBranch(CProduction* owner, CProduction* first, bool linkFirst);

    // A nested chain noted by a visit.
    struct SBranch {
        CProduction* owner;
        CProduction* first;
        bool linkFirst;
    };
    // A chain under way: a walk into it would keep these in its frame.
    struct SChain {
        CProduction* owner = nullptr;     // the owner of the chain's nodes
        CProduction* next = nullptr;      // the node to visit next
        CProduction* actual = nullptr;    // the node visited last
        CProduction* previous = nullptr;  // the node before the next one
        CProduction* first = nullptr;     // the chain's first node
        bool linkFirst = false;           // the owner takes the first node before the walk
    };
    std::vector<SChain> m_chains;     // the chains under way, innermost last
    std::vector<SBranch> m_branches;  // noted by the node visited last, in walk order

    CProduction* m_pParent = nullptr;    // owner of the chain being walked
    CProduction* m_pActual = nullptr;    // the node visited last
    CProduction* m_pFirst = nullptr;     // first node of the chain being walked
    CProduction* m_pPrevious = nullptr;  // the node before the current one in this chain
    int32_t m_nT = 0;                    // terminal names
    int32_t m_nNT = 0;                   // call and inclusion names
    int32_t m_nAlt = 0;
    int32_t m_nRep = 0;
    int32_t m_nOptRep = 0;
    int32_t m_nOpt = 0;
    int32_t m_nCount = 0;
    int32_t m_nCond = 0;
    int32_t m_nIf = 0;
    int32_t m_nSem = 0;
};

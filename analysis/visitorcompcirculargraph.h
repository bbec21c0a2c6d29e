// `CVisitorCompCircularGraph`: finds the rules that can call themselves again
// before reading any token: a call of the rule stands at a leading position
// of its own body (behind nodes that can derive the empty text), directly or
// through other rules called at leading positions. Each such rule gets error
// 32 "Circular derivation: P . P", P being the partner: the first rule called
// at a leading position of the rule's own body through which the derivation
// comes back (the rule itself for a direct self-call).
//
// The visitor collects, per rule, its leading calls in walk order (the rule
// body only, alternatives in source order, an IF branch before its ELSE
// branch) and groups the rules into strongly connected components with an
// explicit stack, so that a call chain of any length costs no stack and every
// rule is walked once per check. A rule is circular exactly when its
// component holds a cycle; its partner is the first leading call whose rule
// lies in that component.
// Invariants: the visited set holds every rule whose leading calls are known;
// once known, a rule's component never changes during one check.
// Ownership: owns its tables; nodes and rules belong to their graphs.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "grammar/productionsvisitor.h"

class CMVErrorData;

class CVisitorCompCircularGraph : public CProductionVisitorLinkParam {
public:
    explicit CVisitorCompCircularGraph(CMVErrorData* errors);
    ~CVisitorCompCircularGraph() override;

    // Each answers whether the walk may go on after the node (it can derive
    // the empty text); a call records its rule first. The chains, nested
    // ones too, are walked by `WalkBody`, so neither a long chain nor a deep
    // nesting costs stack.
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

    // Checks one rule; adds at most one diagnostic.
    void operator()(CProduction* rule);
    // The partner found by the last `operator()`, null when the rule is not circular.
    CProduction* GetPartner() const { return m_pPartner; }

private:
    // The rules `rule` calls at leading positions, in walk order.
    const std::vector<CProduction*>& LeadingCalls(CProduction* rule);
    // Walks the body of `head` up to where each chain can no longer derive
    // the empty text, the chains nested in a node before the rest of its
    // chain, over a stack of its own; a call visited records its rule.
    void WalkBody(CProduction_LINK* head);
    // Gives every rule reachable from `start` over leading calls its component.
    void FindComponents(CProduction* start);

    std::set<CProduction*> m_setVisited;                         // rules with known leading calls
    CProduction* m_pPartner = nullptr;                           // see `GetPartner`
    CMVErrorData* m_pErrorData;                                  // not owned
    std::map<CProduction*, std::vector<CProduction*>> m_mCalls;  // leading calls per rule
    std::map<CProduction*, int> m_mComponent;                    // component number per rule
    std::set<int> m_setCyclic;                                   // components holding a cycle
    std::vector<CProduction*>* m_pCollect = nullptr;             // the list being filled
};

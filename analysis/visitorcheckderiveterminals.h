// `CVisitorCheckDeriveTerminals`: decides which rules can derive a string of
// terminals, and reports every BREAK or EXIT that has another node after it
// in its chain (message 29: one diagnostic, without rule or position, for all
// such nodes together, since the list keeps equal diagnostics once).
//
// The driver applies `operator()` to every rule once and then again to the
// rules whose walk waited for a rule that has joined since (`Track`), until
// none joins; a rule enters the set once its body derives terminals as far
// as the set knows, so the set only grows.
// Invariants: the changed flag is set only when a rule joins the set.
// Ownership: the set, the flag and the diagnostic list are the driver's; the
// visitor owns nothing and writes nothing into the nodes.
// Not the report of the rules that never qualified: `CFOFillErrors` gives that.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "grammar/productionsvisitor.h"

class CMVErrorData;

class CVisitorCheckDeriveTerminals : public CProdVisitorWithReturn {
public:
    using RuleSet = std::set<CProduction*>;
    // Called rule -> the rules whose walk found it not (yet) deriving.
    using Waiting = std::map<CProduction*, std::vector<CProduction*>>;

    CVisitorCheckDeriveTerminals(RuleSet* derivable, CMVErrorData* errors, bool* changed);
    ~CVisitorCheckDeriveTerminals() override;

    // Each answers whether the node itself derives terminals; the chain
    // after it is walked by the caller (`DerivesChain`), so a long chain
    // costs no stack.
    bool Visit(CProduction* node) override;
    bool Visit(CProduction_COND* node) override;
    bool Visit(CProduction_LINK* node) override;
    bool Visit(CProduction_NT* node) override;
    bool Visit(CProduction_ALT* node) override;
    bool Visit(CProduction_OPT* node) override;
    bool Visit(CProduction_OREP* node) override;
    bool Visit(CProduction_REP* node) override;
    bool Visit(CProduction_T* node) override;
    bool Visit(CProduction_IF* node) override;
    bool Visit(CProduction_BR* node) override;
    bool Visit(CProduction_SEM* node) override;
    bool Visit(CProduction_INCL* node) override;
    bool Visit(CProduction_COUNT* node) override;
    bool Visit(CProduction_SKIP* node) override;
    bool Visit(CProduction_ANY* node) override;

    // One rule of the current sweep.
    void operator()(CProduction* rule);
    // From now on records which rule waits for which called rule, and every
    // rule that joins the set, so that the driver can check again only the
    // rules that may have changed. Null pointers: nothing is recorded.
    void Track(Waiting* waiting, std::vector<CProduction*>* joined);

    // Whether the chain from `first` derives terminals: every node does, up
    // to the end or up to a BREAK or EXIT (the nodes after one are not
    // looked at). A null chain derives (nothing to read).
    bool DerivesChain(CProduction* first);

private:
    // Whether the chain from `start` (`chain`) or the structure `start`
    // derives terminals, over a stack of its own.
    bool Walk(CProduction* start, bool chain);
    void Insert(CProduction* rule);

    bool* m_pChanged;               // the driver's flag; set when a rule joins the set
    RuleSet* m_pDerivable;          // the driver's set of rules known to derive terminals
    CMVErrorData* m_pErrorData;     // receives message 29; not owned
    Waiting* m_pWaiting = nullptr;  // the driver's; see `Track`
    std::vector<CProduction*>* m_pJoined = nullptr;  // the driver's; see `Track`
    CProduction* m_pRule = nullptr;                  // the rule being walked
};

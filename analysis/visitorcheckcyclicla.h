// `CVisitorCheckCyclicLA`: the check that no look-ahead production needs
// itself again, through the look-aheads of the IF nodes it meets, before it
// reads a token; such a look-ahead would never end.
//
// From each production the walk covers the nodes that can be passed without
// reading a token, enters the look-ahead productions that the IF nodes among
// them use, and goes on inside those the same way. A name met a second time on
// one walk closes a circle: error 104 at the IF node that closes it, naming
// the production met again, and error 103 at the IF node one level out whose
// look-ahead led into the circle, with the same name. Calls are not followed.
// A look-ahead name that names no production is passed over.
// Invariants: every production is walked at most once in the whole check (the
// shared visited set); the name set holds the names of the current walk.
// Ownership: the caller owns both sets and the circle text; nothing is
// written into the nodes. The walk keeps the steps it has still to take in a
// list of its own, so neither sequences nor structures nor nested look-ahead
// productions cost stack.
#pragma once

#include <cstddef>
#include <deque>
#include <set>
#include <string>

#include "grammar/productionsvisitor.h"

class CCoData;
class CMVErrorData;
class CProduction;

class CVisitorCheckCyclicLA : public CProdVisitorWithReturn {
public:
    using NameSet = std::set<std::string>;
    using VisitedSet = std::set<CProduction*>;

    CVisitorCheckCyclicLA(CCoData* store, CMVErrorData* diagnostics, NameSet* names,
                          VisitedSet* visited, std::string* circle);
    ~CVisitorCheckCyclicLA() override;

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

    // Checks from one production: the name set starts empty.
    bool operator()(CProduction* rule);

private:
    // What a step of the walk does.
    enum class EStep {
        kSequence,    // visits `node`, then its next sibling while the visit says go on
        kLookAheads,  // checks the look-ahead names of the IF node `node` from `next` on
    };
    struct SStep {
        EStep kind;
        CProduction* node;     // borrowed; the next node of the sequence, or the IF node
        std::string* circle;   // borrowed; the circle text of the level the step belongs to
        std::size_t sequence;  // kLookAheads: the step of the sequence the IF node stands in
        std::size_t next;      // kLookAheads: the next name to check
        std::string nested;    // kLookAheads: the circle text of the production walked last
    };

    // Adds the walk of the sequence from `first` (none when null) as the next step.
    void PushSequence(CProduction* first);
    // Adds the walks of a structure's branches, the first as the next step.
    void PushChildChains(CProduction* node);
    // Ends the sequence of the step `at`: it does not go on.
    void EndSequence(std::size_t at);
    // Takes the look-ahead step on top: its next name, or its end.
    void NextLookAhead();
    // The node's sequence goes on after it (true) or ends there (false).
    bool GoOnWhen(bool passable);
    void AddCircleError(int32_t messageId, const std::string& name, CProduction* node);

    CCoData* m_pCoData;           // borrowed; finds look-ahead productions by name
    CMVErrorData* m_pErrorData;   // borrowed; receives errors 103 and 104
    NameSet* m_pNames;            // borrowed; names entered on the current walk
    VisitedSet* m_pVisited;       // borrowed; heads entered during the whole check
    std::string* m_pCircle;       // borrowed; a production found circular, for the level out
    bool m_bGoOn = false;         // the node visited last lets its sequence go on
    std::deque<SStep> m_steps;    // the walk's steps still to take, the next last
    std::size_t m_nSequence = 0;  // the step of the sequence whose node is visited now
    bool m_bStopped = false;      // the production's own sequence ended before its end
};

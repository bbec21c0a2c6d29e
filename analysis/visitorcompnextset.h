// `CVisitorCompNextSet`: the pass that computes every node's next set, the
// tokens that can come right after the node inside its rule, and
// `CompAllNextSets`, the bounded fixpoint that repeats it over a sub-grammar.
//
// A walk goes forward from each node through the following nodes, through
// nullable nodes and structures and, at the end of a branch, on to the node
// that follows the branch; it stops at the end of the rule. Terminals,
// any-token nodes and calls keep the result as their next set and next skip
// symbol, every node with a successor in its rule its follow set and follow
// skip symbol, skip and any-token nodes their skip set. Loops and calls lead
// back into the graph, so one run may leave nodes incomplete: the fixpoint
// repeats the pass while a node became ready (ready bit 128) and not every
// visit completed. Two different skip nodes that can follow one node are
// reported once (message 67).
// Invariants: a node once ready stays ready unless the visit that set its bit
// fails in that same visit; a walk keeps its entries on a stack of its own
// on the heap, each visit counting one level of the analysis walk guard.
// Ownership: the pass owns nothing; the sets it writes belong to the nodes.
// Not the pass that adds BREAK successors or predecessor sets (see
// visitorsetbreaknexts.h and visitorcompskipset.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/bset.h"
#include "grammar/productionsvisitor.h"
#include "grammar/visitedset.h"

class CMVErrorData;
class CProduction;

class CVisitorCompNextSet : public CProductionVisitorSet {
public:
    // Tell the two forms of `TakeFirst` apart: the node's own FIRST set and
    // skip symbol, or its follow set and follow skip symbol.
    struct SOwnStart {};
    struct SFollowing {};
    // Tells the forward walk with the node's body from the plain one.
    struct SWithBody {};

    // `changed` becomes true when a node becomes ready; `allReady` false when
    // a visit cannot complete its node. Both belong to the caller.
    CVisitorCompNextSet(CMVErrorData* diagnostics, bool* changed, bool* allReady);
    ~CVisitorCompNextSet() override;

    bool Visit(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_COND* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_LINK* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_NT* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_ALT* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_OPT* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_OREP* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_REP* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_T* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_IF* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_BR* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_SEM* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_INCL* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_COUNT* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_SKIP* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;
    bool Visit(CProduction_ANY* node, CBSet& set, int32_t& slot, CProduction_LINK* head) override;

    // One rule's walk; false when the compiler progress says stop. A null
    // head raises the internal error "link is null".
    bool operator()(CProduction_LINK* head);

    // The forward walk from `node`: its successor's visit, whose tokens
    // become `node`'s follow set. True when it completed.
    bool Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK* head);
    // The forward walk and then the walk of the node's body (a call's: the
    // called rule's head). True when both completed.
    bool Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK* head, SWithBody);
    // Unites `node`'s FIRST set into `set`; its skip symbol goes into `slot`.
    static void TakeFirst(CProduction* node, CBSet& set, int32_t& slot, SOwnStart);
    // Unites `node`'s follow set into `set`; its follow skip symbol goes into
    // `slot`. A node that is not ready raises "follow set not ready".
    static void TakeFirst(CProduction* node, CBSet& set, int32_t& slot, SFollowing);
    // Unites `set` into `node`'s follow set and records `slot` as its follow
    // skip symbol; a second, different one is message 67.
    void SetFollow(CProduction* node, const CBSet& set, int32_t slot);
    // Sets `node`'s ready bit; the changed flag when it was not set.
    void ChangeReady(CProduction* node);

private:
    // What an entry of the walk's stack does: visit its node, or walk
    // forward from it (`Next`), or forward and then into its body.
    enum class EStep : unsigned char { Visit, Next, NextWithBody };
    // Where an entry goes on: at its start, after its forward walk, after a
    // body or branch it entered.
    enum class EResume : unsigned char { Start, AfterNext, AfterBody };
    struct SFrame;

    // Runs one walk from `node` over the stack of entries and answers what
    // its first entry answers.
    bool Run(EStep step, CProduction* node, CBSet& set, int32_t& slot);
    // A new entry on top; a visit counts one level of the analysis walk.
    void Push(EStep step, CProduction* node, CBSet* set, int32_t* slot);
    // Ends the top entry; `Answer` also hands `answer` to the entry below.
    void Pop();
    void Answer(bool answer);
    // Takes the top entry one step on: to its end or to the entry it waits for.
    void Step(SFrame& frame);
    void StepNext(SFrame& frame);
    void StepNextWithBody(SFrame& frame);
    void StepTerminal(SFrame& frame);
    void StepAny(SFrame& frame);
    void StepSkip(SFrame& frame);
    void StepAction(SFrame& frame);
    // A call or an inclusion.
    void StepCall(SFrame& frame);
    // Option, optional repetition, conditional loop and a loop that may be left at once.
    void StepLikeOption(SFrame& frame);
    // A repetition that must be passed at least once.
    void StepLikeRepetition(SFrame& frame);
    // Alternatives and IF: the forward walk, then each branch.
    void StepBranches(SFrame& frame);
    // The trace name of a structure's visit.
    static const char* VisitName(const CProduction* node);
    // Unites what a walk meets entering the ready node `node` (its FIRST set
    // and follow set, their skip symbols) into `set` and `slot`. Built once per
    // node and rule's walk when met again from inside the node's own body:
    // every branch of a loop with many alternatives comes back to it, and the
    // wide union would be built again for each.
    void TakeEntry(CProduction* node, CBSet& set, int32_t& slot);
    // What entering a ready node adds: the union of its FIRST and follow sets
    // (shared once wide) and the skip symbol that wins; built at the second
    // meeting.
    struct SEntry {
        CBSet set;
        int32_t slot = -1;
        bool met = false;
        bool built = false;
    };

    CProdVisitedSet m_sVisited;        // nodes whose forward walk started in this rule's walk
    bool* m_pChanged;                  // borrowed; the caller's changed flag
    bool* m_pAllReady;                 // borrowed; the caller's all-ready flag
    std::set<CProduction*> m_sBreaks;  // BREAK/EXIT nodes met in this rule that were not ready
    CMVErrorData* m_pErrorData;        // borrowed; receives message 67
    // Entries met in this rule's walk; a node's goes when its follow set grows.
    std::map<const CProduction*, SEntry> m_entries;
    // The walk's stack: entries below `m_depth` are live, those above kept for reuse.
    std::vector<std::unique_ptr<SFrame>> m_frames;
    std::size_t m_depth = 0;
    std::vector<CProduction*> m_branches;  // the branches the live entries still walk
    bool m_answer = false;                 // what the entry that ended last answered
};

// The most sweeps `CompAllNextSets` makes over `rules` with `tokenCount`
// tokens in the sub-grammar: one per node and token, plus a margin.
std::size_t NextSetSweepBound(const std::vector<CProduction_LINK*>& rules, std::size_t tokenCount);

// Runs `CVisitorCompNextSet` over `rules` in sweeps while a node became ready
// and not every visit completed; `progressStep` is asked after every sweep,
// and the visitor asks `progress` (null: nothing) before every rule.
// False when `progressStep` says stop, or when `maxSweeps` sweeps did not
// settle: then a level-1 diagnostic (page 25) is added first.
bool CompAllNextSets(const std::vector<CProduction_LINK*>& rules, CMVErrorData* diagnostics,
                     const std::function<bool()>& progressStep, std::size_t maxSweeps,
                     CCompilerProgressAbstr* progress = nullptr);

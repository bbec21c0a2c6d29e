// `CProduction`: one node of a production graph, base of the fifteen kinds.
//
// The head (`CProduction_LINK`) carries a rule's stored texts; the rule
// parser rebuilds everything below it at each compilation. A node is at once
// the rule's data (kind, symbol, source position, tree links, script code),
// the carrier of the analysis results (sets, nullability and ready words,
// skip and break symbols, the scanner of the next token) and its interpreter.
// Invariants: the type code never changes and equals the tree record's kind;
// `SetName` keeps the record's name equal to the name.
// Ownership: a node owns its machine, sets and tree record, never the nodes,
// scanners, scopes or head it points to (graph nodes are the compile
// store's, heads the project database's).
// The order of the virtual operations below is binding (the analysis and the
// interpreter plug-in call them by position); the comments in parentheses
// name the operations that go in at their places later.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/bset.h"
#include "grammar/chainwalk.h"
#include "grammar/ebnfnode.h"
#include "grammar/prodtypes.h"
#include "grammar/visitedset.h"
#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"
#include "persistence/functionscript.h"

class CMVErrorData;
class CMVMachine;
class CNodeScanner;
class CProduction;
class CProduction_ANY;
class CProduction_LINK;
class CProduction_SKIP;
class CProductionVisitor;
class CProdVisitorWithReturn;
class CProductionVisitorProdPtr;
class CProductionVisitorSet;
class CProductionVisitorLinkParam;
class CProductionVisitorScope;
class CEngineAbstr;
class CRunValue;
struct SEngineStepResult;
template <class C>
class CMVParseState;
namespace morva {
template <class C>
class CMV_SkipScanner;
}

// The engine state every `Step` runs against, named once so that its
// plug-in type can change without touching the nodes.
using CMVStepState = CMVParseState<char>;

// The skip scanner a node hands the state before a SKIP node: the graph asks
// it nothing, so it holds the runtime's; the compile store makes them
// (compiler/mvskipscanner.h).
using CNodeSkipScanner = morva::CMV_SkipScanner<char>;

// One walk of `CompUsedTokensSet`, made by its caller: the nodes it entered,
// and the called rules it met that still wait for theirs. A called rule is
// walked after the rule that calls it, by the call that began to take the
// waiting rules in turn: a chain of calls is no nesting and takes no stack.
struct SUsedTokensWalk {
    CProdVisitedSet visited;
    std::vector<CProduction_LINK*> waiting;  // borrowed; the innermost last
    bool draining = false;                   // a call takes the waiting rules in turn now
};

// Tells the two forms of `CompExpectedSet` apart: the first asks the node's
// next-graph nullability, the second its own.
struct SExpectedAfterGraph {};
struct SExpectedAfterNode {};

// The six `Accept` operations; every node class declares them with this.
#define KIV_DECLARE_PRODUCTION_ACCEPT()                                                 \
    void Accept(CProductionVisitor& visitor) override;                                  \
    bool Accept(CProdVisitorWithReturn& visitor) override;                              \
    bool Accept(CProductionVisitorProdPtr& visitor, CProduction* node) override;        \
    bool Accept(CProductionVisitorSet& visitor, CBSet& set, int32_t& symbol,            \
                CProduction_LINK* head) override;                                       \
    bool Accept(CProductionVisitorLinkParam& visitor, CProduction_LINK* head) override; \
    void Accept(CProductionVisitorScope& visitor, itp::CScopeBase* scope) override;

// The two `Step` forms a kind that steps in its own way overrides, and its
// node of the reference run: its own work (its structure or call included),
// naming in `handOver` the sibling it hands over to. The reference run is
// no virtual operation and no part of the library: only the test programs
// define and run it (engine/tests/reference/), to compare the table run with.
#define KIV_DECLARE_PRODUCTION_STEP()                                                        \
    using CProduction::Step;                                                                 \
    CRunValue RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,             \
                      CProduction*& handOver);                                               \
    itp::CVariable Step(CMVStepState& state, CProduction*& next, CProduction*& continuation, \
                        bool execute) override;                                              \
    SEngineStepResult Step(CEngineAbstr& target) override;

// The skip- and any-token analysis: every kind that holds other nodes (a
// body, branches, alternatives or a called rule) answers these from them.
#define KIV_DECLARE_PRODUCTION_SKIP_ANY()                                \
    void CompSkipSym(bool& changed, CMVErrorData* diagnostics) override; \
    void CompAnySet(bool flag) override;                                 \
    void CompSkipSet(bool flag) override;                                \
    CProduction_ANY* LeadingAny(bool withinRule) override;               \
    CProduction_SKIP* LeadingSkip() override;                            \
    bool AnySetsErase(const CBSet& set) override;                        \
    bool SkipAltsSetAdd(const CBSet& set) override;

class CProduction : public CFunctionScript, protected CEBNFNodeSlot {
public:
    static constexpr char kClassName[] = "CProduction";

    // Form 1: a plain node (type code 0); only the class factory makes one.
    CProduction();
    // Form 2: the production head's default constructor.
    explicit CProduction(ENodeKind type);
    // Form 3: a named node with the tree record's successor flag.
    CProduction(const std::string& name, bool isSuccessor, ENodeKind type);
    // Form 4: a structure node at a source position of a production.
    CProduction(int32_t position, CProduction_LINK* head, ENodeKind type);
    // Form 5: a named node at a source position of a production.
    CProduction(int32_t position, CProduction_LINK* head, const std::string& name, ENodeKind type);
    // Form 6: a production head with its name and rule text.
    CProduction(const std::string& name, const std::string& text, ENodeKind type);
    CProduction(const CProduction&) = delete;
    CProduction& operator=(const CProduction&) = delete;

    // ---- virtual operations, in their binding order ----
    ~CProduction() override;
    // SerRead, SerWrite, GetClassName, GetSerObject, GetClassVersion, GetAuxObject,
    // GetName ... IsText, SetOptions, SetOption, ResetOptions: the element bases'.
    // Reads the element fields; the tree record takes the name read.
    void SerRead(CSerReader& reader) override;
    const char* GetClassName() const override { return kClassName; }
    // Sets the element name and copies it into the tree record.
    void SetName(const std::string& name) override;

    // The generated name; the base answers the name.
    virtual std::string GetGenName() const;
    // No effect in the base: only some kinds keep a generated name.
    virtual void SetGenName(const std::string& name);
    virtual const char* GetGenNamePtr() const;
    virtual void SetActionText(const std::string& text);
    virtual bool HasCondition() const;
    virtual void SetSkipScanner(CNodeSkipScanner* scanner);
    virtual CNodeSkipScanner* GetSkipScanner() const;
    // Clears the nullability and both ready words, then resets the rest of
    // the chain; each kind also resets its own words and its inner chains.
    virtual void ResetToDefault();
    // The first node of an alternative that can be empty; only the kinds
    // that can stand first in one keep the flag (the base answers false).
    virtual bool IsEmptyAlternative() const;
    virtual void SetIsEmptyAlternative(bool value);
    // The construct has an alternative that can be empty: EPS stays in its FIRST set.
    virtual bool HasEmptyAlternative() const;
    virtual void SetHasEmptyAlternative(bool value);
    // An any-token node can be the first token-reading node reached from here.
    virtual bool ExpectingAny() const;
    virtual bool GetIsReachable() const;
    // Only kinds that keep a reachable flag accept it; the base throws.
    virtual void SetIsReachable(bool reachable);
    // Whether the node reads a token after itself.
    virtual bool GetGetNext() const;
    // Back to the state after construction, keeping kind, names, texts,
    // machine and head; `resetSymbol` also clears the symbol.
    virtual void Reset(bool resetSymbol);
    // Prepares the node for a new run.
    virtual void ResetForStart();
    // Pops one scope of the node's own; the new top, null when none is left.
    virtual itp::CScopeBase* PopScope();
    // Parses the node's script code into its machine once; false with the
    // diagnostics in the list. Kinds without code have no text to parse.
    virtual bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag);
    // The declaration texts; the flag picks the interpreted or the exported
    // part where a kind keeps both.
    virtual bool HasParameterDecl(bool interpretable) const;
    virtual std::string GetParameterDecl(bool interpretable) const;
    virtual bool HasParameterExpr(bool interpretable) const;
    virtual std::string GetParameterExpr(bool interpretable) const;
    virtual bool HasReturntypeDecl(bool interpretable) const;
    virtual std::string GetReturntypeDecl(bool interpretable) const;
    // Sets the scanner of the next token and records its first query's answer.
    virtual void SetNextScanner(CNodeScanner* scanner);
    virtual bool IsInclusion() const;
    // ---- analysis: sets, nullability, break, skip and any data ----
    // The `Comp...` operations take the pass's changed flag, compute only while
    // their ready bit is clear, set the flag when they record a new final
    // result and never reset it; the passes repeat while it is set. The base
    // forms treat a node as transparent: they hand the question to the next
    // sibling and answer nothing, false or null at a chain's end.
    virtual void SetFirstSet(const CBSet& set);
    // The node's own FIRST set, not a copy.
    virtual CBSet* GetFirstSet();
    // Only the kinds that keep a next set answer; the base throws an internal error.
    virtual CBSet* GetNextSet();
    virtual bool CompNullableNode(bool& changed);
    virtual bool IsNullableNode() const;
    // The node and its following siblings are nullable when every repetition
    // counts as already inside its loop.
    virtual bool IsNullableSecondLoop();
    // A repetition can be reached from the chain's start over nullable nodes only.
    virtual bool IsDoWhileBegin();
    // Every kind has its own form; the base throws an internal error.
    virtual bool CompNullableGraph(bool& changed);
    virtual bool IsNullableGraph() const;
    virtual bool CompNullableNextGraph(bool& changed);
    // Not const: a repetition raises its follow node's loop count to answer.
    virtual bool IsNullableNextGraph();
    // Stores and answers whether the rule can end right after this node.
    virtual bool CompIsAtRuleEnd();
    virtual bool IsAtRuleEnd() const;
    // Whether the break or exit `breakSym` can be met on the chain before any
    // token is read; `depth` counts the loops entered on the way.
    virtual bool HasDirectBreak(int32_t breakSym, int32_t depth);
    // Whether a BREAK further on can leave its loop towards a rest of the rule
    // that can be empty.
    virtual bool BreakGraph();
    // Whether a skip node comes next without a token read before it.
    virtual bool SkipFollows(CProdVisitedSet& visited);
    // Collects the tokens that can come first from here on; the mask says
    // which stored results may be taken (`ready::` bits; 32 also stops at the
    // chain's end, `ready::kAll` never takes one).
    virtual void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask);
    // Lets every call after this node record what can follow it; `head` is
    // the rule whose body is walked.
    virtual void CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited);
    // Computes and stores the inner FIRST sets of this node, the rest of its
    // chain and everything below; unites this node's into `set`.
    virtual bool CompInnerFirstSet(CBSet& set);
    // Unite `node`'s FOLLOW set into `set` when this node's next graph (first
    // form) or the node alone (second form) is nullable.
    virtual void CompExpectedSet(CBSet& set, CProduction* node, SExpectedAfterGraph);
    virtual void CompExpectedSet(CBSet& set, CProduction* node, SExpectedAfterNode);
    virtual void SetDbgFirstSet(const CBSet& set);
    virtual CBSet GetDbgFirstSet() const;
    virtual void CompSkipSym(bool& changed, CMVErrorData* diagnostics);
    virtual void CompAnySet(bool flag);
    virtual void CompSkipSet(bool flag);
    // The any-token node that can come first from here, or null; with
    // `withinRule` a call does not look into the called rule.
    virtual CProduction_ANY* LeadingAny(bool withinRule);
    virtual CProduction_SKIP* LeadingSkip();
    virtual bool AnySetsErase(const CBSet& set);
    virtual bool SkipAltsSetAdd(const CBSet& set);
    // Collects the tokens the chain (and what it calls) uses.
    virtual void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk);
    virtual void FirstSetUnite(const CBSet& set);
    virtual void FirstSetAddItem(int32_t token);
    virtual void FirstSetDelItem(int32_t token);
    virtual void FirstSetErase(const CBSet& set);
    virtual bool FirstSetIsEmpty() const;
    virtual void DbgFirstSetUnite(const CBSet& set);
    virtual void DbgFirstSetAddItem(int32_t token);
    // A copy of the FOLLOW set (a head answers its own, not the united one).
    virtual CBSet GetFollowSet() const;
    virtual void FollowSetUnite(const CBSet& set);
    virtual void FollowSetErase(const CBSet& set);
    virtual int32_t GetSkipSym();
    virtual int32_t GetNextSkipSym() const;
    // Refuses (false) a symbol other than the one already held; -1 is "none".
    virtual bool SetSkipSym(int32_t symbol);
    virtual int32_t GetFollowSkipSym() const;
    virtual bool SetFollowSkipSym(int32_t symbol);
    virtual bool HasLocalInclusion() const;
    virtual bool HasLocalOptions() const;
    virtual CProduction_LINK* GetInclusionProd() const;
    virtual int32_t GetTreeIndex() const;
    virtual int32_t GetSym() const;
    virtual void SetSym(int32_t symbol);
    virtual bool GetInterpretable() const;
    // Whether the node's code is to be ignored: its head's answer.
    virtual bool GetParseIgnore() const;
    virtual void SetScope(itp::CScopeBase* scope);
    virtual itp::CScopeBase* GetScope() const;
    // Loop counters count only in repetitions; the base keeps none.
    virtual void SetLoopCount(uint32_t count);
    virtual uint32_t GetLoopCount() const;
    virtual void IncrLoopCount();
    virtual void DecrLoopCount();
    // The ready word; `ready::kAll` as a mask means every bit and is never ready.
    virtual bool GetIsReady(uint16_t mask) const;
    virtual void SetIsReady(uint16_t mask);
    virtual void ResetIsReady(uint16_t mask);
    virtual bool GetNextIsReady(uint16_t mask) const;
    virtual void SetNextIsReady(uint16_t mask);
    virtual void ResetNextIsReady(uint16_t mask);
    // Attaches the owning head's inclusion to the scanners of this node, its
    // children and its following siblings.
    virtual void SetInclusionScanner();
    // Type check of the node's code and the rest of its chain; `ok` is
    // cleared after a reported error. The base form walks the chain in a
    // loop, each node checked by `CheckNodeTypes`; kinds override that.
    virtual itp::CVariable CheckTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok);
    virtual bool CanBeUsedInLA() const;
    virtual void Accept(CProductionVisitor& visitor);
    virtual bool Accept(CProdVisitorWithReturn& visitor);
    virtual bool Accept(CProductionVisitorProdPtr& visitor, CProduction* node);
    virtual bool Accept(CProductionVisitorSet& visitor, CBSet& set, int32_t& symbol,
                        CProduction_LINK* head);
    virtual bool Accept(CProductionVisitorLinkParam& visitor, CProduction_LINK* head);
    virtual void Accept(CProductionVisitorScope& visitor, itp::CScopeBase* scope);
    // Installs the node's next scanner, its rule-end flag and `skip` on the state.
    virtual void SetScanner(CMVStepState& state, CNodeSkipScanner* skip);
    // The current token, read with the installed scanner when none is held; a
    // standstill becomes message 50.
    virtual int32_t GetNext(CMVStepState& state, itp::CScopeBase* scope);
    // Run form: the node's own work, then the rest of its chain, from the
    // run tables in one loop (grammar/tablerun.cpp): calls and structures
    // nest in the loop's frames, not on the C++ stack.
    virtual itp::CVariable Step(CMVStepState& state, itp::CScopeBase* scope, bool execute);
    // Single-step form: the node's own decision only; `next` names the node to
    // step next, `continuation` where stepping goes on after that chain. The
    // base changes neither and answers an empty variable.
    virtual itp::CVariable Step(CMVStepState& state, CProduction*& next, CProduction*& continuation,
                                bool execute);
    // Dispatch form: the target's operation for the node's own kind.
    virtual SEngineStepResult Step(CEngineAbstr& target);
    // Hands `value` to the preceding action's waiting code; an empty variable
    // without return machine or scope.
    virtual itp::CVariable ExecuteReturn(itp::CScopeBase* scope, itp::CVariable value);
    // Throws an internal error for null; links node and record.
    virtual void SetNextSibling(CProduction* next);
    // Appends a child behind the last one; an alternatives node links it into
    // the record chain only. Cuts the child's own next siblings off.
    virtual bool AddChildLast(CProduction* child);
    // The next node of a walk in which a node comes before its children and
    // its children before its next sibling; null at the end.
    virtual CProduction* GetBreadthFirstNext();
    // Deletes the nodes below this one, deepest and leftmost first; answers
    // how many. Never enters a called production.
    virtual int32_t DeleteChildren();
    // Whether the node needs a scanner of its own.
    virtual bool CreateOwnScanner() const;
    // Appends the listing of the next scanner (its options and the tokens it
    // reads, dynamic ones through the state's plug-in) to `text`; false, and
    // nothing appended, without next scanner or when nothing was listed.
    virtual bool GetNextScannerInfo(CMVStepState& state, std::string& text) const;

    // How the type check of a chain takes a node's value into the chain's.
    enum class ETypeChain {
        kPassOn,   // the node adds nothing: the chain's value is the rest's
        kCombine,  // the node's value and the rest's form a sequence
        kEnd,      // the chain's value is the node's: the rest is not checked
    };
    // The type check of this node alone (its code and its child chains), as
    // a step of `CheckTypes`; the rest of the chain is not checked here. A
    // node without next sibling answers its value as the last of its chain.
    // The base checks nothing and ends the chain.
    virtual itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                          ETypeChain& chain);
    // `CheckTypes` of the chain `body` in `scope`, a new scope of the body's
    // own, and marks the body as declaring nothing (`NeedsOwnScope` false)
    // when `scope` is still empty after a check without fault and no node of
    // the chain runs code in it that this check does not see.
    static itp::CVariable CheckBodyTypes(CProduction& body, itp::CScopeBase& scope,
                                         uint8_t returnType, bool& ok);

    // ---- non-virtual operations ----
    ENodeKind GetType() const { return m_nType; }
    int32_t GetSourcePosition() const { return m_nSourcePosition; }
    void SetSourcePosition(int32_t position);
    CProduction_LINK* GetParentLink() const { return m_pParentLink; }
    void SetParentLink(CProduction_LINK* head);
    // The head's name, empty without head.
    std::string GetParentLinkName() const;
    void SetRtnMachine(CMVMachine* machine);
    CMVMachine* GetRtnMachine() const { return m_pRtnMachine; }
    CMVMachine* GetMachine() const { return m_pMachine; }
    bool IsSym(int32_t symbol) const { return symbol == m_nSym; }
    // Whether the run gives the chain that begins at this node (a branch, a
    // loop body, an IF or ELSE chain, a rule body) a scope of its own: so
    // until the type check has shown that the chain's code declares no name
    // at the chain's own level (see `CheckBodyTypes`).
    bool NeedsOwnScope() const { return m_bNeedsOwnScope; }
    // The name's characters, kept by the tree record as long as the node
    // lives: what a run hands to the state, the host and messages.
    // (The tree record's owner is this node: its stored name, read inline.)
    const char* NameText() const { return StoredName(); }

    // ---- the interpretation frame shared by the kinds' steps ----
    // Runs every pending inclusion, then restores the scanners in force
    // before it and reads the token after it; the last inclusion's value, the
    // start value when none was pending.
    itp::CVariable CheckInclusion(CMVStepState& state, itp::CScopeBase* scope, bool execute);
    // Single-step form: makes a pending inclusion the next node (coming back
    // here after it); false when none is pending.
    bool CheckInclusion(CMVStepState& state, CProduction*& next, CProduction*& continuation);
    // Whether `symbol` may be consumed here. `outcome` holds the symbol on
    // entry and the decision on return: the symbol, the break symbol, 0, or
    // -1 on a stopped state. `firstSetOnly` 0 also admits the second FIRST set.
    bool TestNotConsumedSym(CMVStepState& state, int32_t symbol, int32_t& outcome,
                            int firstSetOnly);
    // Message 38 when input other than ignorable text is left.
    void ThrowIfNotDone(CMVStepState& state, itp::CScopeBase* scope);
    // An internal error for a node without machine.
    void AssertMachine() const;
    // Raises (throwing mode) or records (code 10) one parse error with a
    // message of the grammar table; nothing once the state stopped. A null
    // scope raises no scope event.
    static void GenError(CMVStepState& state, itp::CScopeBase* scope, int id,
                         const std::string& text1, const std::string& text2);

    // Records a result for the nullability bit `mask`; false (and nothing
    // changes) when it is neither final nor nullable.
    bool SetNullable(bool ready, bool nullable, uint16_t mask);
    // Records the graph bit from the node's own result and the next sibling's graph.
    void SetNullableGraph(bool ready, bool nullable, bool& changed);
    bool IsInFirstSet(int32_t token) const { return m_FirstSet.Contains(token); }
    bool IsInDbgFirstSet(int32_t token) const
    {
        return m_pDbgFirstSet != nullptr && m_pDbgFirstSet->Contains(token);
    }
    // Whether a FIRST walk enters this node: a node final for `mask` (and not
    // inside a raised loop) gives its stored sets instead, a visited one nothing.
    bool ContinueCompFirst(CBSet& set, CProdVisitedSet& visited, uint16_t mask);
    // The node's break symbol: BREAK before EXIT OK before EXIT with error.
    void CompBreak();
    int32_t GetBreakSym() const { return m_nBreakSym; }
    // Records the skip symbol `symbol` met for the node in `target`; a second,
    // different one is reported once through `SkipError`.
    void AcceptSkipSym(CMVErrorData* diagnostics, int32_t& target, int32_t symbol, bool& changed);
    // Adds the competing-SKIP diagnostic for rule `ruleName` at `position`.
    void SkipError(CMVErrorData* diagnostics, const std::string& ruleName, int32_t position);

private:
    // `GenError` without its test of a stopped state.
    static void RaiseError(CMVStepState& state, itp::CScopeBase* scope, int id,
                           const std::string& text1, const std::string& text2);

public:
    CEBNFNode* GetEBNFNode() { return &m_EBNFNode; }
    const CEBNFNode* GetEBNFNode() const { return &m_EBNFNode; }
    void SetParent(CProduction* parent);
    CProduction* GetParent() const { return m_pParent; }
    void SetFirstChild(CProduction* child);
    CProduction* GetFirstChild() const { return m_pFirstChild; }
    CProduction* GetNextSibling() const { return m_pNextSibling; }
    // The next sibling, else the follow node (may be null).
    CProduction* GetNextNode() const;
    void SetFollow(CProduction* follow);
    CProduction* GetFollow() const { return m_pFollow; }
    // The deepest node reached from the first child by first-child links,
    // stopping at a call (a called production is not part of this tree);
    // null without first child or for a call itself.
    CProduction* GetBottomLeftChild() const;
    // Unhooks the node from its parent's first-child link (node and record).
    void DetachFromTree();
    // `CompIsAtRuleEnd` with `breakGraph` as this node's `BreakGraph` answer.
    bool CompIsAtRuleEnd(bool breakGraph);
    // The `BreakGraph` answers of the nodes `lastFirst` (a chain, last node
    // first, as `CProductionChain::Backwards` gives it), in that order, found
    // in one walk: a node's answer builds on the one of the node after it.
    static std::vector<bool> BreakGraphs(const std::vector<CProduction*>& lastFirst);
    // Appends a chain behind the last node of this node's chain; refuses a
    // chain that would close a cycle, before any link changes.
    void SetNextLast(CProduction* chain);
    void SetIsSuccessor(bool value);

    CNodeScanner* GetNextScanner() const { return m_pNextScanner; }
    void SetInterpretable(bool value);
    void SetExportable(bool value);
    bool GetExportable() const { return m_bExportable; }

    // The node's own analysis words and symbols as stored, whatever a kind's
    // queries answer: for dumps of a graph's state.
    struct SAnalysisWords {
        uint32_t nullable;      // nullability bits (nullable::)
        uint32_t ready;         // ready bits (ready::)
        uint32_t nextReady;     // the second ready word
        int32_t skipSym;        // -1: none
        int32_t followSkipSym;  // -1: none
        int32_t breakSym;       // -1: none
    };
    SAnalysisWords GetAnalysisWords() const
    {
        return {m_nNullable, m_nReady, m_nNextReady, m_nSkipSym, m_nFollowSkipSym, m_nBreakSym};
    }
    // The FIRST set as stored, for the same dumps.
    const CBSet& GetStoredFirstSet() const { return m_FirstSet; }

protected:
    // Steps of the FIRST/FOLLOW analysis that several kinds take alike; each
    // kind's own operation calls them so that where kinds differ stays in view.
    // A ready inner FIRST (with no loop count raised) goes into `set` with
    // the stored debug set: true. Otherwise false and `set` untouched.
    bool TakeReadyInnerFirst(CBSet& set) const;
    // The walk over this node and what follows it collects the debug set;
    // `set` takes all of it, then the stored FIRST is taken out of it.
    void CollectInnerFollowFirst(CBSet& set);

    // Raises a node's loop count for the length of a query that may reach a
    // repetition from inside its own body, and lowers it again also when an
    // exception passes (kinds without a count ignore both).
    class CRaisedLoopCount {
    public:
        explicit CRaisedLoopCount(CProduction* node) : m_pNode(node)
        {
            if (m_pNode) m_pNode->IncrLoopCount();
        }
        ~CRaisedLoopCount()
        {
            if (m_pNode) m_pNode->DecrLoopCount();
        }
        CRaisedLoopCount(const CRaisedLoopCount&) = delete;
        CRaisedLoopCount& operator=(const CRaisedLoopCount&) = delete;

    private:
        CProduction* m_pNode;
    };

    // Follows first-child links down from `start` and throws the parse error
    // "can't derive to terminals" (code 31, naming this node's production)
    // when the walk comes back to a node it passed or to this node.
    void CheckLeftmostDescent(CProduction* start) const;
    // The skip symbol of a call or head whose first child is `start`: down
    // the first children through calls and heads (checked once, as
    // `CheckLeftmostDescent` does) to the first node that is neither, or to
    // a call or head without child; that node's symbol. One loop, however
    // long the chain of leading calls.
    int32_t LeftmostSkipSym(CProduction* start) const;

    // The node operations that walk a chain in a loop. A node visited by one
    // walk answers for itself only in that operation; asked another
    // operation meanwhile, it answers for its whole chain as usual.
    enum class EChainWalk : uint8_t {
        kNone,
        kReset,
        kInclusionScanner,
        kSecondLoop,
        kNullableNode,
        kNullableGraph,
        kNullableNextGraph,
        kDirectBreak,
        kBreakGraph,
        kSkipFollows,
        kSkipSym,
        kAnySet,
        kSkipSet,
        kUsedTokens,
        kFirstSet,
        kInnerFirst,
        kFollowSet,
    };

    // Runs `visit` on each node after this one in its chain. A node reached
    // this way does not walk on itself in the operation `walk`, so a chain of
    // any length costs one stack frame; only nesting deepens the stack.
    template <class Visit>
    void ForRestOfChain(EChainWalk walk, Visit visit)
    {
        if (ReachedByChainWalk(walk)) return;
        for (CProduction* node : CProductionChain(m_pNextSibling)) {
            CChainWalkMark mark(*node, walk);
            visit(*node);
        }
    }
    // The same from the chain's last node back to the one after this: for
    // results a node takes from the node after it.
    template <class Visit>
    void ForRestOfChainBackward(EChainWalk walk, Visit visit)
    {
        if (ReachedByChainWalk(walk) || m_pNextSibling == nullptr) return;
        CBackwardChain(m_pNextSibling).ForEach([&](CProduction& node) {
            CChainWalkMark mark(node, walk);
            visit(node);
        });
    }
    // A node walk in which each node has work before and after the rest of
    // its chain: runs `visit` on the nodes after this one forwards, and then
    // again backwards; a visited node tells the passes apart by
    // `InBackwardChainPass`. So each node's work comes in the order of a
    // walk that recursed along the chain.
    template <class Visit>
    void ForRestOfChainBothWays(EChainWalk walk, Visit visit)
    {
        if (ReachedByChainWalk(walk)) return;
        ForRestOfChain(walk, visit);
        ForRestOfChainBackward(walk, [&](CProduction& node) {
            node.m_bChainWalkBackward = true;
            visit(node);
        });
    }
    // Whether a walk of `walk` visits this node now (its backward pass).
    bool ReachedByChainWalk(EChainWalk walk) const { return m_eChainWalk == walk; }
    bool InBackwardChainPass(EChainWalk walk) const
    {
        return ReachedByChainWalk(walk) && m_bChainWalkBackward;
    }
    // A question whose answer is the first true one along the chain: when
    // `goOn`, asks `ask` of the nodes after this one in turn and answers true
    // at the first true answer. A node asked this way that does not itself
    // go on (calls this with `goOn` false, or not at all) ends the walk with
    // false. Without `goOn` the answer is false.
    template <class Ask>
    bool AskRestOfChain(EChainWalk walk, bool goOn, Ask ask)
    {
        if (!goOn) return false;
        if (ReachedByChainWalk(walk)) {
            m_bChainWalkGoesOn = true;
            return false;
        }
        for (CProduction* node : CProductionChain(m_pNextSibling)) {
            CChainWalkMark mark(*node, walk);
            if (ask(*node)) return true;
            if (!node->m_bChainWalkGoesOn) return false;
        }
        return false;
    }
    // The second FIRST set to change, made when the node has none yet.
    CBSet& OwnDbgFirstSet()
    {
        if (m_pDbgFirstSet == nullptr) m_pDbgFirstSet = std::make_unique<CBSet>();
        return *m_pDbgFirstSet;
    }
    // Unites `set` into the second FIRST set; an empty `set` makes none.
    void UniteDbgFirstSet(const CBSet& set)
    {
        if (!set.IsEmpty()) OwnDbgFirstSet().Unite(set);
    }
    // Unites the second FIRST set, if any, into `set`.
    void TakeDbgFirstSet(CBSet& set) const
    {
        if (m_pDbgFirstSet != nullptr) set.Unite(*m_pDbgFirstSet);
    }
    // Sets the three analysis words of this node only.
    void SetWords(uint32_t nullable, uint16_t ready, uint16_t nextReady);
    // The part of `ResetToDefault` after a node's own words: its nested
    // chains and the rest of its chain, over the reset walk's stack
    // (resetwalk.h); nothing for a node that walk is visiting.
    void ResetNestedAndRest();
    // The base form of `Reset` for this node only.
    void ResetNodeFields(bool resetSymbol);

    // The fields are in an order that leaves no gaps between them (the
    // first fill the tree record's tail) and the end of the last word free,
    // where a terminal's flag and skip symbol go: a large grammar has
    // hundreds of thousands of nodes.
    SEBNFRecordFlags m_RecordFlags;  // the tree record's
    ENodeKind m_nType;               // kind, fixed at construction
    bool m_bAtRuleEnd = false;       // the rule can end right after this node
    bool m_bHasEmptyAlternative = false;
    bool m_bParsed = false;           // the code is parsed into the machine
    bool m_bNeedsOwnScope = true;     // see NeedsOwnScope
    bool m_bNextScannerFlag = false;  // the next scanner's first query, when set
    bool m_bExpectingAny = false;
    int32_t m_nSym = 0;                   // token, rule, node or break number; 0 unassigned
    int32_t m_nSourcePosition = 0;        // offset of the construct in the rule text
    CMVMachine* m_pMachine = nullptr;     // owned; the node's script code
    CMVMachine* m_pRtnMachine = nullptr;  // borrowed; a preceding action's machine
    int32_t m_nBreakSym = -1;             // 4, 5 or 6; -1: none
    int32_t m_nSkipSym = -1;              // -1: none
    int32_t m_nFollowSkipSym = -1;        // -1: none
    uint32_t m_nNullable = 0;             // nullability bits (nullable::)
    CBSet m_FirstSet;
    // The second FIRST set, made when it first holds a token: most nodes of
    // a large grammar never have one.
    std::unique_ptr<CBSet> m_pDbgFirstSet;
    CBSet m_FollowSet;
    CProduction* m_pParent = nullptr;       // borrowed
    CProduction* m_pFirstChild = nullptr;   // borrowed
    CProduction* m_pNextSibling = nullptr;  // borrowed
    CProduction* m_pFollow = nullptr;       // borrowed; where a finished chain goes on
    uint16_t m_nReady = 0;                  // ready bits (ready::, all 16-bit masks)
    uint16_t m_nNextReady = 0;              // second ready word; nothing reads it
    bool m_bInterpretable = false;
    bool m_bExportable = false;
    CNodeScanner* m_pNextScanner = nullptr;     // borrowed; reads the token after this node
    itp::CScopeBase* m_pScope = nullptr;        // borrowed; scope of the current step
    CProduction_LINK* m_pParentLink = nullptr;  // borrowed; null for a head

private:
    friend class CEBNFNode;          // finds its owner (`OwnerOf`)
    friend class CStepAccess;        // the run's reads of other nodes' analysis results
    friend class CTableRun;          // runs the steps of the run tables
    friend class CLeadingWalk;       // the leading-node walks over a stack of their own
    friend class CSkipSymWalk;       // the skip-symbol pass over a stack of its own
    friend class CBreakGraphWalk;    // the BREAK question over a stack of its own
    friend class CInnerFirstWalker;  // the inner-FIRST walk over a stack of its own
    friend class CSecondLoopWalker;  // the second-loop nullability over a stack of its own
    friend class CResetWalker;       // the reset of the analysis words over a stack of its own
    friend class CNullableWalker;    // the nullability passes over a stack of their own
    friend class CSetsAfterWalker;   // the any-token and skip sets over a stack of their own

    // Marks a node as visited by a chain walk of one operation for the
    // length of one visit; a walk that reaches the node again inside the
    // visit finds the mark of the outer visit back afterwards.
    class CChainWalkMark {
    public:
        CChainWalkMark(CProduction& node, EChainWalk walk)
            : m_node(node),
              m_eWalk(node.m_eChainWalk),
              m_bGoesOn(node.m_bChainWalkGoesOn),
              m_bBackward(node.m_bChainWalkBackward)
        {
            m_node.m_eChainWalk = walk;
            m_node.m_bChainWalkGoesOn = false;
            m_node.m_bChainWalkBackward = false;
        }
        ~CChainWalkMark()
        {
            m_node.m_eChainWalk = m_eWalk;
            m_node.m_bChainWalkGoesOn = m_bGoesOn;
            m_node.m_bChainWalkBackward = m_bBackward;
        }
        CChainWalkMark(const CChainWalkMark&) = delete;
        CChainWalkMark& operator=(const CChainWalkMark&) = delete;

    private:
        CProduction& m_node;
        EChainWalk m_eWalk;
        bool m_bGoesOn;
        bool m_bBackward;
    };

    // The node that holds `record` in its slot.
    static CProduction* OwnerOf(const CEBNFNode* record);

    EChainWalk m_eChainWalk = EChainWalk::kNone;  // the walk visiting this node
    bool m_bChainWalkGoesOn = false;              // the visited node lets `AskRestOfChain` go on
    bool m_bChainWalkBackward = false;            // the backward pass of `ForRestOfChainBothWays`
};

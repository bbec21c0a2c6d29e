// Internal to grammar/, the analysis passes and the compilation: answers of questions asked
// along chains, kept for the length of one pass.
//
// Some questions (the any-token node that can come first from a node, a
// BREAK or EXIT met before any token) are asked from every node of a chain
// about the rest of it, which would cost a long chain quadratic time. While
// a pass object lives, the answers found are kept per node and taken instead
// of walking the chain again. The graph must not change while a pass lives
// (nullability final, links fixed). The first pass object begins the pass;
// the pass, and every answer kept, ends with it. One pass per thread: the
// walks that ask (`LeadingAny`, `HasDirectBreak` of every kind) would all
// have to pass it on, a pass lives within one analysis on the thread that
// compiles, and no analysis runs another application's code.
//
// A second kind of pass keeps where the descent along first children from a
// node ends (`CLeadingCallsPass`): the walk through a chain of rules that
// each begin with a call of the next is the same from every call of the
// chain, so each node's answer is found once and shared by every node on
// its way down. It needs no more than links that stay as they are; the
// analysis keeps one alive while it computes a grammar's sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBSet;
class CProduction;
class CProduction_ANY;
class CProduction_SKIP;

class [[nodiscard]] CChainAnswersPass {
public:
    CChainAnswersPass();
    ~CChainAnswersPass();
    CChainAnswersPass(const CChainAnswersPass&) = delete;
    CChainAnswersPass& operator=(const CChainAnswersPass&) = delete;

private:
    bool m_bBegan;  // this object began the pass
};

class [[nodiscard]] CLeadingCallsPass {
public:
    CLeadingCallsPass();
    ~CLeadingCallsPass();
    CLeadingCallsPass(const CLeadingCallsPass&) = delete;
    CLeadingCallsPass& operator=(const CLeadingCallsPass&) = delete;

private:
    bool m_bBegan;  // this object began the pass
};

// A third kind keeps what a walk from a rule's head finds among the leading
// nodes of its body (`CRuleAnswersPass`). Entered from a call, that walk
// counts its nesting from none and meets the same nodes whoever calls the
// rule, so a chain of calls, each asked from every rule above it, is walked
// once. It needs a graph that no longer changes, nullability included, and
// no circle of leading calls; the analysis keeps one alive from the any-token
// sets after the next sets to the end of the skip sets.
class [[nodiscard]] CRuleAnswersPass {
public:
    CRuleAnswersPass();
    ~CRuleAnswersPass();
    CRuleAnswersPass(const CRuleAnswersPass&) = delete;
    CRuleAnswersPass& operator=(const CRuleAnswersPass&) = delete;

private:
    bool m_bBegan;  // this object began the pass
};

// The skip and any-token nodes a walk from a rule's head reaches first,
// found once per head while a rule-answers pass lives.
struct SHeadSkipReach {
    enum class EState : unsigned char {
        kNew,      // not asked yet
        kOnWay,    // its body is walked and its called rules are being answered
        kKnown,    // `skips` holds every node reached, each once
        kUnknown,  // too many nodes, or a circle of calls: the walk is taken each time
    } state = EState::kNew;
    std::vector<CProduction_SKIP*> skips;
    std::vector<CProduction*> callees;  // heads of the calls met first, while on the way
    std::size_t nextCallee = 0;
};

// The kept answer of a head while a rule-answers pass lives (made when new);
// null when no pass lives.
SHeadSkipReach* HeadSkipReach(const CProduction* head);

// Whether `head->LeadingAny(false)` was found to be null while a
// rule-answers pass lives, and keeping that answer.
bool FindNoLeadingAnyOfHead(const CProduction* head);
void KeepNoLeadingAnyOfHead(const CProduction* head);

// Where the descent from a node along first children ends. The descent
// passes calls and heads ("rule nodes") and, for the whole path, any node.
struct SLeftmostDescent {
    // The first-child links from the node come back to a node they passed.
    bool cyclic = false;
    // The first node of the descent that is no rule node, or the rule node
    // without a first child where the descent ends before; null when the
    // rule nodes from the node on lead round in a circle.
    CProduction* stop = nullptr;
    bool stopIsChildless = false;  // `stop` is that rule node without child
    // The same, but a nullable rule node stops the descent as well.
    CProduction* nullableStop = nullptr;
    bool nullableStopIsChildless = false;
};

// The descent from `start` (not null) while a leading-calls pass lives: found
// once per node and kept; false when no pass lives (the caller walks). The
// nullability of the rule nodes must be final while the pass lives.
bool FindLeftmostDescent(CProduction* start, SLeftmostDescent& descent);

// The kept answer of `call->LeadingSkip()` for a call while a leading-calls
// pass lives; false when none is kept.
bool FindLeadingSkip(const CProduction* call, CProduction_SKIP*& skip);
void KeepLeadingSkip(const CProduction* call, CProduction_SKIP* skip);

// The answers of the chain-answers pass that lives now on this thread, or
// null. A walk that asks at every node takes them once and hands them to the
// questions below: the pass outlives the walk, and a thread-local look-up per
// node would cost more than many a question it guards.
struct SChainAnswers;
SChainAnswers* ChainAnswersNow();

// The kept answer of `node->LeadingAny(withinRule)` into `any`; false when
// none is kept (or no pass lives).
bool FindLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                    CProduction_ANY*& any);
// Keeps an answer while a pass lives; nothing otherwise.
void KeepLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                    CProduction_ANY* any);
// The same for `node->HasDirectBreak(breakSym, depth)`.
bool FindDirectBreak(SChainAnswers* answers, const CProduction* node, int32_t breakSym,
                     int32_t depth, bool& answer);
void KeepDirectBreak(SChainAnswers* answers, const CProduction* node, int32_t breakSym,
                     int32_t depth, bool answer);

// Answers that a raised loop count can change are kept together with the
// number of loop-count changes on this thread so far, and taken only while
// it is the same: any loop raised or lowered in between, they are asked anew.
void NoteLoopCountChange();

// The kept part of `node->LeadingAny(withinRule)` that the node's own
// children give (an alternatives node's alternatives), before the rest of its
// chain; while a pass lives.
bool FindOwnLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                       CProduction_ANY*& any);
void KeepOwnLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                       CProduction_ANY* any);
// The kept tokens that can come first from `node` on (`CompNTFirstSet` with a
// fresh walk and `mask`); while a pass lives.
bool FindFirstFrom(const CProduction* node, uint16_t mask, CBSet& set);
void KeepFirstFrom(const CProduction* node, uint16_t mask, const CBSet& set);

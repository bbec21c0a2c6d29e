// The base forms of the analysis operations of `CProduction`: the set
// accessors, nullability, rule ends, FIRST and FOLLOW walks, and the break,
// skip and any-token questions. A plain node reads no token, so these forms
// hand each question to the next sibling; the kinds that read tokens, branch
// or call override them in their own production_<kind>_analysis units.
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/limits.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/breakgraphwalk.h"
#include "grammar/followwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/chainanswers.h"
#include "grammar/directbreakwalk.h"
#include "grammar/firstsetwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production.h"
#include "grammar/production_link.h"
#include "grammar/secondloopwalk.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"
#include "runtime/message.h"
#include "runtime/symbol.h"

namespace {
// The competing-SKIP diagnostic: message id, field and page of a grammar diagnostic.
constexpr int32_t kMsgCompetingSkip = 58;
constexpr int32_t kMsgNoTerminals = 31;  // "can't derive to terminals"
}  // namespace

bool CProduction::IsEmptyAlternative() const
{
    return Traced("CProduction::IsEmptyAlternative", trace::kQuery, [] { return false; });
}

void CProduction::SetIsEmptyAlternative(bool)
{
    Traced("CProduction::SetIsEmptyAlternative", trace::kQuery, [] {});
}

bool CProduction::HasEmptyAlternative() const
{
    return Traced("CProduction::HasEmptyAlternative", trace::kQuery,
                  [&] { return m_bHasEmptyAlternative; });
}

void CProduction::SetHasEmptyAlternative(bool value)
{
    Traced("CProduction::SetHasEmptyAlternative", trace::kQuery,
           [&] { m_bHasEmptyAlternative = value; });
}

bool CProduction::ExpectingAny() const
{
    return Traced("CProduction::ExpectingAny", trace::kQuery, [&] { return m_bExpectingAny; });
}

void CProduction::SetFirstSet(const CBSet& set)
{
    Traced("CProduction::SetFirstSet", trace::kMethod, [&] { m_FirstSet = set; });
}

CBSet* CProduction::GetFirstSet()
{
    return Traced("CProduction::GetFirstSet", trace::kMethod, [&] { return &m_FirstSet; });
}

CBSet* CProduction::GetNextSet()
{
    return Traced("CProduction::GetNextSet", trace::kMethod, []() -> CBSet* {
        throw CWhatErrorInternal("CProduction::GetNextSet to be overwritten");
    });
}

bool CProduction::CompNullableNode(bool&)
{
    return Traced("CProduction::CompNullableNode", trace::kQuery,
                  [&] { return (m_nNullable & nullable::kNode) != 0; });
}

bool CProduction::IsNullableNode() const
{
    return Traced("CProduction::IsNullableNode", trace::kQuery,
                  [&] { return (m_nNullable & nullable::kNode) != 0; });
}

bool CProduction::IsNullableSecondLoop()
{
    // Along the chain and down the calls over a stack of its own: a chain
    // of calls reached from any position costs heap, not the thread's stack.
    return CSecondLoopWalk::Run(this);
}

bool CProduction::IsDoWhileBegin()
{
    return Traced("CProduction::IsDoWhileBegin", trace::kQuery, [&] {
        // Along the plain nodes of the chain in a loop, up to a node whose
        // kind answers for itself (a call's form goes on in a loop of its own).
        for (CProduction* node = this;;) {
            if (!node->IsNullableNode() || node->m_pNextSibling == nullptr) return false;
            node = node->m_pNextSibling;
            switch (node->GetType()) {
            case ENodeKind::Link:
            case ENodeKind::NT:
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
                return node->IsDoWhileBegin();
            default:
                break;
            }
        }
    });
}

bool CProduction::CompNullableGraph(bool&)
{
    return Traced("CProduction::CompNullableGraph", trace::kMethod, []() -> bool {
        throw CWhatErrorInternal("CompNullableGraph for CProduction called");
    });
}

bool CProduction::IsNullableGraph() const
{
    return Traced("CProduction::IsNullableGraph", trace::kMethod,
                  [&] { return (m_nNullable & nullable::kGraph) != 0; });
}

bool CProduction::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

bool CProduction::IsNullableNextGraph()
{
    return Traced("CProduction::IsNullableNextGraph", trace::kMethod,
                  [&] { return (m_nNullable & nullable::kNextGraph) != 0; });
}

bool CProduction::CompIsAtRuleEnd()
{
    return Traced("CProduction::CompIsAtRuleEnd", trace::kMethod, [&] {
        const bool needsBreak = m_pNextSibling != nullptr && !m_pNextSibling->IsNullableNextGraph();
        return CompIsAtRuleEnd(needsBreak && BreakGraph());
    });
}

std::vector<bool> CProduction::BreakGraphs(const std::vector<CProduction*>& lastFirst)
{
    return Traced("CProduction::BreakGraphs", trace::kMethod, [&] {
        std::vector<bool> answers;
        answers.reserve(lastFirst.size());
        bool rest = false;  // the answer of the node after the current one
        for (CProduction* node : lastFirst) {
            // Asked as a step of a chain walk, a node answers for itself and
            // says whether the walk would go on to the node after it.
            CChainWalkMark mark(*node, EChainWalk::kBreakGraph);
            const bool own = node->BreakGraph();
            rest = own || (node->m_bChainWalkGoesOn && rest);
            answers.push_back(rest);
        }
        return answers;
    });
}

bool CProduction::CompIsAtRuleEnd(bool breakGraph)
{
    return Traced("CProduction::CompIsAtRuleEnd", trace::kMethod, [&] {
        bool atEnd;
        if (m_pNextSibling != nullptr) {
            atEnd = m_pNextSibling->IsNullableNextGraph() || breakGraph;
        } else if (m_pFollow != nullptr) {
            CRaisedLoopCount raised(m_pFollow);
            atEnd = m_pFollow->IsNullableNextGraph();
        } else {
            atEnd = true;
        }
        m_bAtRuleEnd = atEnd;
        return atEnd;
    });
}

bool CProduction::IsAtRuleEnd() const
{
    return Traced("CProduction::IsAtRuleEnd", trace::kMethod, [&] { return m_bAtRuleEnd; });
}

bool CProduction::SetNullable(bool isReady, bool isNullable, uint16_t mask)
{
    return Traced("CProduction::SetNullable", trace::kMethod, [&] {
        if (!isReady && !isNullable) return false;
        SetIsReady(mask);
        if (isNullable) m_nNullable |= mask;
        return true;
    });
}

void CProduction::SetNullableGraph(bool isReady, bool isNullable, bool& changed)
{
    Traced("CProduction::SetNullableGraph", trace::kMethod, [&] {
        if (isReady && !isNullable) {
            SetNullable(true, false, ready::kGraphNullable);
            changed = true;
        } else if (m_pNextSibling == nullptr) {
            if (isNullable) {
                SetNullable(true, true, ready::kGraphNullable);
                changed = true;
            }
        } else if (isReady && m_pNextSibling->GetIsReady(ready::kGraphNullable)) {
            SetNullable(true, m_pNextSibling->IsNullableGraph(), ready::kGraphNullable);
            changed = true;
        }
    });
}

bool CProduction::HasDirectBreak(int32_t breakSym, int32_t depth)
{
    // Along the chain and into the nested chains over a stack of its own.
    return Traced("CProduction::HasDirectBreak", trace::kMethod,
                  [&] { return CDirectBreakWalk::Ask(this, breakSym, depth); });
}

bool CProduction::BreakGraph() { return CBreakGraphWalk::Ask(*this); }

bool CProduction::SkipFollows(CProdVisitedSet& visited)
{
    // Along the chain, into nested chains and called rules over a stack of its own.
    return Traced("CProduction::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

bool CProduction::ContinueCompFirst(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    return Traced("CProduction::ContinueCompFirst", trace::kMethod, [&] {
        if (GetIsReady(mask) && GetLoopCount() == 0) {
            set.Unite(m_FirstSet);
            TakeDbgFirstSet(set);
            return false;
        }
        return visited.Insert(this);
    });
}

void CProduction::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    // Along the chain, into nested chains, called bodies and follow nodes
    // over a stack of its own.
    Traced("CProduction::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

bool CProduction::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

void CProduction::CompExpectedSet(CBSet& set, CProduction* node, SExpectedAfterGraph)
{
    Traced("CProduction::CompExpectedSet", trace::kMethod, [&] {
        if (node != nullptr && IsNullableNextGraph()) set.Unite(node->GetFollowSet());
    });
}

void CProduction::CompExpectedSet(CBSet& set, CProduction* node, SExpectedAfterNode)
{
    Traced("CProduction::CompExpectedSet", trace::kMethod, [&] {
        if (node != nullptr && IsNullableNode()) set.Unite(node->GetFollowSet());
    });
}

void CProduction::SetDbgFirstSet(const CBSet& set)
{
    Traced("CProduction::SetDbgFirstSet", trace::kMethod, [&] {
        // A set once made stays: a walk may hold it.
        if (m_pDbgFirstSet != nullptr)
            *m_pDbgFirstSet = set;
        else if (!set.IsEmpty())
            OwnDbgFirstSet() = set;
    });
}

CBSet CProduction::GetDbgFirstSet() const
{
    return Traced("CProduction::GetDbgFirstSet", trace::kMethod,
                  [&] { return m_pDbgFirstSet != nullptr ? *m_pDbgFirstSet : CBSet(); });
}

void CProduction::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

void CProduction::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

CProduction_ANY* CProduction::LeadingAny(bool withinRule)
{
    return Traced("CProduction::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction::LeadingSkip()
{
    return Traced("CProduction::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

void CProduction::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}

void CProduction::FirstSetUnite(const CBSet& set)
{
    Traced("CProduction::FirstSetUnite", trace::kStep, [&] { m_FirstSet.Unite(set); });
}

void CProduction::FirstSetAddItem(int32_t token)
{
    Traced("CProduction::FirstSetAddItem", trace::kMethod, [&] { m_FirstSet.Add(token); });
}

void CProduction::FirstSetDelItem(int32_t token)
{
    Traced("CProduction::FirstSetDelItem", trace::kMethod, [&] { m_FirstSet.Remove(token); });
}

void CProduction::FirstSetErase(const CBSet& set)
{
    Traced("CProduction::FirstSetErase", trace::kMethod, [&] { m_FirstSet.Subtract(set); });
}

bool CProduction::FirstSetIsEmpty() const
{
    return Traced("CProduction::FirstSetIsEmpty", trace::kMethod,
                  [&] { return m_FirstSet.IsEmpty(); });
}

void CProduction::DbgFirstSetUnite(const CBSet& set)
{
    Traced("CProduction::DbgFirstSetUnite", trace::kStep, [&] { UniteDbgFirstSet(set); });
}

void CProduction::DbgFirstSetAddItem(int32_t token)
{
    Traced("CProduction::DbgFirstSetAddItem", trace::kMethod, [&] { OwnDbgFirstSet().Add(token); });
}

CBSet CProduction::GetFollowSet() const
{
    return Traced("CProduction::GetFollowSet", trace::kStep, [&] { return m_FollowSet; });
}

void CProduction::FollowSetUnite(const CBSet& set)
{
    Traced("CProduction::FollowSetUnite", trace::kStep, [&] { m_FollowSet.Unite(set); });
}

void CProduction::FollowSetErase(const CBSet& set)
{
    Traced("CProduction::FollowSetErase", trace::kStep, [&] { m_FollowSet.Subtract(set); });
}

int32_t CProduction::GetSkipSym()
{
    return Traced("CProduction::GetSkipSym", trace::kMethod, [&] { return m_nSkipSym; });
}

int32_t CProduction::GetNextSkipSym() const
{
    return Traced("CProduction::GetNextSkipSym", trace::kMethod, [] { return int32_t{-1}; });
}

namespace {
// Stores `symbol` in a skip field unless the field holds another symbol.
bool StoreSkipSymbol(int32_t& field, int32_t symbol)
{
    if (field != -1 && field != symbol) return false;
    field = symbol;
    return true;
}
}  // namespace

bool CProduction::SetSkipSym(int32_t symbol)
{
    return Traced("CProduction::SetSkipSym", trace::kMethod,
                  [&] { return StoreSkipSymbol(m_nSkipSym, symbol); });
}

int32_t CProduction::GetFollowSkipSym() const
{
    return Traced("CProduction::GetFollowSkipSym", trace::kMethod,
                  [&] { return m_nFollowSkipSym; });
}

bool CProduction::SetFollowSkipSym(int32_t symbol)
{
    return Traced("CProduction::SetFollowSkipSym", trace::kMethod,
                  [&] { return StoreSkipSymbol(m_nFollowSkipSym, symbol); });
}

void CProduction::CompBreak()
{
    Traced("CProduction::CompBreak", trace::kMethod, [&] {
        for (int32_t symbol : {morva::kTokenBreak, morva::kTokenExitOk, morva::kTokenExitErr}) {
            if (HasDirectBreak(symbol, 0)) {
                m_nBreakSym = symbol;
                return;
            }
        }
    });
}

void CProduction::AcceptSkipSym(CMVErrorData* diagnostics, int32_t& target, int32_t symbol,
                                bool& changed)
{
    Traced("CProduction::AcceptSkipSym", trace::kMethod, [&] {
        if (symbol == target || symbol == -1) return;
        if (target == -1) {
            target = symbol;
            changed = true;
            return;
        }
        SkipError(diagnostics, m_pParentLink ? m_pParentLink->GetName() : GetName(),
                  GetSourcePosition());
    });
}

void CProduction::SkipError(CMVErrorData* diagnostics, const std::string& ruleName,
                            int32_t position)
{
    Traced("CProduction::SkipError", trace::kMethod, [&] {
        // Without a list there is nobody to tell; the first symbol stays all the same.
        if (diagnostics == nullptr) return;
        diagnostics->AddError(GetErrorTextWithParam(kMsgCompetingSkip, nullptr), ruleName, position,
                              position, kDefaultDgnField, kDgnPageGrammar, kDgnLevelError,
                              kMsgCompetingSkip, EHlpCtxKind::Parse);
    });
}

void CProduction::CheckLeftmostDescent(CProduction* start) const
{
    // Every repeated node counts, not only a return to this node or a cycle
    // of two: a left-recursive cycle entered from outside ends the walk too.
    std::unordered_set<const CProduction*> passed{this};
    for (CProduction* node = start; node != nullptr; node = node->m_pFirstChild) {
        if (!passed.insert(node).second) {
            // The message keeps the name's characters, not a copy: the tree
            // record's name lives as long as the node.
            throw morva::CMV_ParseError(GetErrorTextWithParam(kMsgNoTerminals, nullptr), 0, 0,
                                        m_EBNFNode.GetNameText(), "", kMsgNoTerminals);
        }
    }
}

int32_t CProduction::LeftmostSkipSym(CProduction* start) const
{
    if (start == nullptr) return m_nSkipSym;
    // The question is asked from every call of a chain of leading calls:
    // while the analysis keeps the descents, each node's is walked once.
    SLeftmostDescent descent;
    if (FindLeftmostDescent(start, descent)) {
        // Coming back to this node means coming back to `start` as well.
        if (descent.cyclic) CheckLeftmostDescent(start);
        return descent.stopIsChildless ? descent.stop->m_nSkipSym : descent.stop->GetSkipSym();
    }
    CheckLeftmostDescent(start);
    const CProduction* holder = this;
    CProduction* node = start;
    // A chain of called rules is no nesting: the loop ends, as the descent
    // was checked to end above.
    while (node != nullptr) {
        const ENodeKind type = node->GetType();
        if (type != ENodeKind::NT && type != ENodeKind::Link) return node->GetSkipSym();
        holder = node;
        node = node->m_pFirstChild;
    }
    return holder->m_nSkipSym;
}

bool CProduction::TakeReadyInnerFirst(CBSet& set) const
{
    if (!GetIsReady(ready::kInnerFirst) || GetLoopCount() != 0) return false;
    set.Unite(m_FirstSet);
    TakeDbgFirstSet(set);
    return true;
}

void CProduction::CollectInnerFollowFirst(CBSet& set)
{
    CProdVisitedSet visited;
    if (m_pDbgFirstSet != nullptr) {
        CBSet& inner = *m_pDbgFirstSet;
        CompNTFirstSet(inner, visited, ready::kInnerFirst);
        set.Unite(inner);
        inner.Subtract(m_FirstSet);
        return;
    }
    // Without a second FIRST set yet the walk collects into one of its own,
    // kept only when something is left of it; what the walk wrote to this
    // node's meanwhile joins it.
    CBSet inner;
    CompNTFirstSet(inner, visited, ready::kInnerFirst);
    if (m_pDbgFirstSet != nullptr) {
        m_pDbgFirstSet->Unite(inner);
        set.Unite(*m_pDbgFirstSet);
        m_pDbgFirstSet->Subtract(m_FirstSet);
        return;
    }
    set.Unite(inner);
    inner.Subtract(m_FirstSet);
    if (!inner.IsEmpty()) m_pDbgFirstSet = std::make_unique<CBSet>(std::move(inner));
}

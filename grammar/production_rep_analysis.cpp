// The repetition's analysis forms (also those of the counted repetition and
// the conditional loop): the optional repetition's forms with the loop count
// raised around the body, so that seen from inside its body the loop counts
// as nullable, final and already entered.
#include <vector>

#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/followwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_any.h"
#include "grammar/production_count.h"
#include "grammar/production_rep.h"
#include "grammar/production_skip.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipsymwalk.h"
#include "runtime/symbol.h"

bool CProduction_REP::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_REP::IsNullableNode() const
{
    return Traced("CProduction_REP::IsNullableNode", trace::kQuery,
                  [&] { return m_nLoopCount > 0 || (m_nNullable & nullable::kNode) != 0; });
}

bool CProduction_REP::IsDoWhileBegin()
{
    return Traced("CProduction_REP::IsDoWhileBegin", trace::kQuery, [] { return true; });
}

bool CProduction_REP::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_REP::IsNullableGraph() const
{
    return Traced("CProduction_REP::IsNullableGraph", trace::kMethod,
                  [&] { return m_nLoopCount > 0 || (m_nNullable & nullable::kGraph) != 0; });
}

namespace {
// Whether `node`, asked now, answers as a repetition seen from inside its
// body: for what follows it.
bool AsksWhatFollows(CProduction* node)
{
    auto* loop = dynamic_cast<CProduction_REP*>(node);
    if (loop == nullptr || loop->GetLoopCount() == 0) return false;
    // From a least count of none, a counted loop answers as an optional one.
    auto* counted = dynamic_cast<CProduction_COUNT*>(loop);
    return counted == nullptr || counted->GetMinLoopCount() != 0;
}

// Gives back the loop counts raised on the way out, the last first, also
// when an exception passes.
class CRaisedOnTheWay {
public:
    CRaisedOnTheWay() = default;
    ~CRaisedOnTheWay()
    {
        while (!m_raised.empty()) {
            m_raised.back()->DecrLoopCount();
            m_raised.pop_back();
        }
    }
    CRaisedOnTheWay(const CRaisedOnTheWay&) = delete;
    CRaisedOnTheWay& operator=(const CRaisedOnTheWay&) = delete;

    void Raise(CProduction* node)
    {
        m_raised.reserve(m_raised.size() + 1);
        node->IncrLoopCount();
        m_raised.push_back(node);
    }

private:
    std::vector<CProduction*> m_raised;  // borrowed
};
}  // namespace

bool CProduction_REP::IsNullableNextGraph()
{
    return Traced("CProduction_REP::IsNullableNextGraph", trace::kMethod, [&] {
        if (m_nLoopCount == 0) return (m_nNullable & nullable::kNextGraph) != 0;
        // Seen from inside the loop: whether what follows the loop can be
        // empty. Out through the loops that end their chains, each seen from
        // inside (its count raised), in a loop rather than one call inside
        // the other, so loops nested however deep cost no stack.
        CRaisedOnTheWay raised;
        for (CProduction* loop = this;;) {
            CProduction* next = loop->GetNextSibling();
            if (next == nullptr) {
                next = loop->GetFollow();
                if (next == nullptr) return true;
                raised.Raise(next);
            }
            if (!AsksWhatFollows(next)) return next->IsNullableNextGraph();
            loop = next;
        }
    });
}

void CProduction_REP::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_REP::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction_REP::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

bool CProduction_REP::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

void CProduction_REP::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

void CProduction_REP::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_REP::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

CProduction_ANY* CProduction_REP::LeadingAny(bool withinRule)
{
    return Traced("CProduction_REP::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_REP::LeadingSkip()
{
    return Traced("CProduction_REP::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction_REP::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_REP::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_REP::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_REP::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

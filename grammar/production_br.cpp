/*
 * Keeps the data of a jump node and answers the grammar analysis for it. Nullability, break graph
 * and skip followers are handed to walks, while the reset, the symbol test and the break set are
 * worked out here. A BREAK needs its loop attached through `SetLoop` before `GetBreakSet` can give
 * more than an empty set, and that set is only as complete as the neighbours' FIRST sets are at
 * the time of the call.
 */
#include "grammar/nullablewalk.h"
#include "grammar/production_br.h"

#include "foundation/trace.h"
#include "grammar/breakgraphwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/production_accept.h"
#include "grammar/production_orep.h"
#include "runtime/symbol.h"

namespace {
// A jump's ready word after `ResetToDefault`: nullability final (and false),
// inner FIRST final, FIRST not continued through the follow node.
constexpr uint16_t kJumpReady = ready::kAllNullable | ready::kInnerFirst | ready::kSkipFirst;
}  // namespace

CProduction_BR::CProduction_BR(int32_t position, CProduction_LINK* head, const std::string& name,
                               bool exit, bool ok)
    : CProduction(position, head, name, ENodeKind::BR), m_bExit(exit), m_bOk(ok)
{
    Traced("CProduction_BR::CProduction_BR", trace::kStep, [] {});
}

CProduction_BR::~CProduction_BR()
{
    Traced("CProduction_BR::~CProduction_BR", trace::kStep, [] {});
}

void CProduction_BR::ResetToDefault()
{
    Traced("CProduction_BR::ResetToDefault", trace::kStep, [&] {
        SetWords(0, kJumpReady, 0);
        // Added after `SetWords`, which writes the ready word this bit belongs to; a BREAK's next
        // set stays open, as it depends on what follows its loop.
        if (m_bExit) SetIsReady(ready::kNextSet);
        ResetNestedAndRest();
    });
}

bool CProduction_BR::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_BR::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_BR::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

bool CProduction_BR::HasDirectBreak(int32_t breakSym, int32_t)
{
    return Traced("CProduction_BR::HasDirectBreak", trace::kMethod,
                  [&] { return breakSym == m_nSym; });
}

bool CProduction_BR::BreakGraph() { return CBreakGraphWalk::Ask(*this); }

bool CProduction_BR::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_BR::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

void CProduction_BR::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_BR::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        // Runs after the base reset so that the defaults are written last; a mask with only some
        // of the bits gets the base reset alone.
        if (mask == ready::kAll) ResetToDefault();
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_BR)

void CProduction_BR::SetOk()
{
    // One-way: an EXIT is built with false, and `Step` passes the flag on in the exception it
    // throws.
    Traced("CProduction_BR::SetOk", trace::kAccessor, [&] { m_bOk = true; });
}

void CProduction_BR::SetLoop(CProduction_OREP* loop)
{
    Traced("CProduction_BR::SetLoop", trace::kAccessor, [&] { m_pLoop = loop; });
}

// The first source found decides: the loop's next sibling, else its follow node, else the end of
// the rule.
CBSet CProduction_BR::GetBreakSet() const
{
    return Traced("CProduction_BR::GetBreakSet", trace::kMethod, [&] {
        CBSet set;
        if (m_bExit || m_pLoop == nullptr) return set;
        if (CProduction* after = m_pLoop->GetNextSibling()) {
            set = *after->GetFirstSet();
            // A nullable node can be passed without a token, so its second set counts too: {7} and
            // {9} give {7, 9}.
            if (after->IsNullableNode()) set.Unite(after->GetDbgFirstSet());
        } else if (CProduction* follow = m_pLoop->GetFollow()) {
            set = *follow->GetFirstSet();
        } else {
            set.Add(morva::kTokenEps);  // the loop ends the rule
        }
        return set;
    });
}

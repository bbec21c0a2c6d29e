/*
 * Builds, resets and takes down the IF node. The IF branch sits in the inherited first-child slot
 * while the ELSE branch has a member of its own, so work that the base class does for children has
 * to be repeated here for ELSE. The IF branch is to be set before the ELSE branch to keep the
 * order of the tree record, and the ELSE branch before `ResetToDefault`, which picks the starting
 * words by its presence. Both resets clear the mark against use in a look-ahead, so the type check
 * that sets it has to run after them.
 */
#include "grammar/production_if.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/graphnesting.h"
#include "grammar/production_accept.h"
#include "interpreter/memberfunctionimpl.h"

CProduction_IF::CProduction_IF(int32_t position, CProduction_LINK* head,
                               const std::string& condition)
    : CProduction(position, head, ENodeKind::IF), m_sCondition(condition)
{
    Traced("CProduction_IF::CProduction_IF", trace::kStep, [] {});
}

CProduction_IF::~CProduction_IF()
{
    Traced("CProduction_IF::~CProduction_IF", trace::kStep, [&] {
        m_BlockScopeStack.Clear();
        // The pointer is still null when no condition was ever parsed, and deleting null does
        // nothing.
        delete m_pConditionCode;
    });
}

void CProduction_IF::SetActionText(const std::string& text)
{
    Traced("CProduction_IF::SetActionText", trace::kAccessor, [&] {
        // `GetCondition` hands out a reference to this very string, so a caller may pass it back;
        // then there is nothing to copy.
        if (&text != &m_sCondition) m_sCondition = text;
    });
}

bool CProduction_IF::HasCondition() const
{
    return Traced("CProduction_IF::HasCondition", trace::kAccessor,
                  [&] { return !m_sCondition.empty(); });
}

// With an ELSE branch both words start at zero, and the nullability walk has to find out whether
// the node can be passed over.
void CProduction_IF::ResetToDefault()
{
    Traced("CProduction_IF::ResetToDefault", trace::kStep, [&] {
        m_bNotUsableInLA = false;
        // Without ELSE the node can always be passed over.
        if (m_pElseBranch == nullptr)
            SetWords(nullable::kNode, ready::kNodeNullable, 0);
        else
            SetWords(0, 0, 0);
        ResetNestedAndRest();
    });
}

// Unlike `ResetToDefault`, this sets no words itself but leaves them to the base class.
void CProduction_IF::Reset(bool resetSymbol)
{
    Traced("CProduction_IF::Reset", trace::kMethod, [&] {
        m_bNotUsableInLA = false;
        CProduction::Reset(resetSymbol);
    });
}

itp::CScopeBase* CProduction_IF::PopScope()
{
    return Traced("CProduction_IF::PopScope", trace::kMethod,
                  [&] { return m_BlockScopeStack.Pop(); });
}

bool CProduction_IF::GetInterpretable() const
{
    return Traced("CProduction_IF::GetInterpretable", trace::kAccessor, [] { return true; });
}

void CProduction_IF::SetInclusionScanner()
{
    Traced("CProduction_IF::SetInclusionScanner", trace::kMethod, [&] {
        CProduction::SetInclusionScanner();
        if (m_pElseBranch) {
            // The guard lives exactly as long as the descent below. An IF inside an ELSE branch
            // comes through here again, so long ELSE-IF chains nest one level for each IF.
            CGraphNestingGuard nesting;
            m_pElseBranch->SetInclusionScanner();
        }
    });
}

bool CProduction_IF::CanBeUsedInLA() const
{
    return Traced("CProduction_IF::CanBeUsedInLA", trace::kQuery,
                  [&] { return !m_bNotUsableInLA; });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_IF)

void CProduction_IF::SetIfBranch(CProduction* branch)
{
    Traced("CProduction_IF::SetIfBranch", trace::kStep, [&] {
        // The IF branch is mandatory. The test comes before any change, so a throw leaves the node
        // as it was.
        if (branch == nullptr) throw CWhatErrorInternal("child is null");
        m_pFirstChild = branch;
        m_EBNFNode.AddChildren(branch->GetEBNFNode());
    });
}

void CProduction_IF::SetElseBranch(CProduction* branch)
{
    Traced("CProduction_IF::SetElseBranch", trace::kStep, [&] {
        // Null is a valid argument here, unlike for the IF branch, and adds no child to the tree
        // record.
        m_pElseBranch = branch;
        if (branch) m_EBNFNode.AddChildren(branch->GetEBNFNode());
    });
}

void CProduction_IF::SetHasBreak(bool value)
{
    Traced("CProduction_IF::SetHasBreak", trace::kAccessor, [&] { m_bHasBreak = value; });
}

void CProduction_IF::SetBlockScope(itp::CScopeBlock* scope)
{
    Traced("CProduction_IF::SetBlockScope", trace::kMethod, [&] {
        if (scope == nullptr) m_BlockScopeStack.Clear();
        m_BlockScopeStack.Push(scope);
    });
}

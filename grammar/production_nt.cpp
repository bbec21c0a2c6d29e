/*
 * Keeps the state of one call inside a rule: what the analysis finds out about the tokens after
 * it, and the parameter expressions written with it. The analysis results arrive through
 * NextSetUnite and SetNextSkipSym, and GetGetNext condenses both into one answer. Parameter text
 * takes a separate path through SetParameterExpr into code pieces made on demand, which the
 * expression queries read back. Reset withdraws the analysis results but keeps the called head and
 * the parameter pieces.
 */
#include "grammar/production_nt.h"

#include "foundation/trace.h"
#include "grammar/nodescanner.h"
#include "interpreter/memberfunctionimpl.h"
#include "grammar/production_accept.h"
#include "grammar/production_link.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"

CProduction_NT::CProduction_NT(int32_t position, CProduction_LINK* head, const std::string& name)
    : CProduction(position, head, name, ENodeKind::NT), m_pLink(head)
{
    Traced("CProduction_NT::CProduction_NT", trace::kStep, [] {});
}

CProduction_NT::~CProduction_NT()
{
    // The parameter-expression pieces are made while the rule is parsed.
    Traced("CProduction_NT::~CProduction_NT", trace::kStep, [&] { delete m_pParamExprCode; });
}

std::string CProduction_NT::GetGenName() const
{
    return Traced("CProduction_NT::GetGenName", trace::kAccessor, [&] { return m_sGenName.Str(); });
}

void CProduction_NT::SetGenName(const std::string& name)
{
    Traced("CProduction_NT::SetGenName", trace::kAccessor, [&] { m_sGenName.Assign(name); });
}

const char* CProduction_NT::GetGenNamePtr() const
{
    return Traced("CProduction_NT::GetGenNamePtr", trace::kAccessor,
                  [&] { return m_sGenName.CStr(); });
}

void CProduction_NT::SetSkipScanner(CNodeSkipScanner* scanner)
{
    Traced("CProduction_NT::SetSkipScanner", trace::kAccessor, [&] { m_pSkipScanner = scanner; });
}

CNodeSkipScanner* CProduction_NT::GetSkipScanner() const
{
    return Traced("CProduction_NT::GetSkipScanner", trace::kAccessor,
                  [&] { return m_pSkipScanner; });
}

void CProduction_NT::ResetToDefault()
{
    Traced("CProduction_NT::ResetToDefault", trace::kStep, [&] {
        SetWords(0, 0, 0);
        m_pSkipScanner = nullptr;
        ResetNestedAndRest();
    });
}

bool CProduction_NT::GetGetNext() const
{
    // Either source is enough: an empty set with skip symbol 7 gives true, an empty set with -1
    // gives false.
    return Traced("CProduction_NT::GetGetNext", trace::kQuery,
                  [&] { return !m_NextSet.IsEmpty() || m_nNextSkipSym != -1; });
}

// Clears the base part first, then the call's own findings, and ends with ResetToDefault, which
// zeroes the words and carries on to the nested and remaining nodes. `m_pLink` and
// `m_pParamExprCode` are not assigned here, so the call keeps its target and its arguments for a
// new analysis.
void CProduction_NT::Reset(bool resetSymbol)
{
    Traced("CProduction_NT::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        // False is the cautious value: until the type check decides anew, the call is not taken
        // for one that needs no parameter scope.
        m_bBindsNothing = false;
        // It has to be -1 rather than 0, since GetGetNext takes every other value for a skip
        // symbol.
        m_nNextSkipSym = -1;
        m_NextSet.Reset();
        m_sGenName.Clear();
        m_bIsEmptyAlternative = false;
        m_pSkipScanner = nullptr;
        ResetToDefault();
    });
}

itp::CScopeBase* CProduction_NT::PopScope()
{
    return Traced("CProduction_NT::PopScope", trace::kMethod, [&]() -> itp::CScopeBase* {
        return m_pMachine ? m_pMachine->PopScope() : nullptr;
    });
}

// A call declares nothing of its own; its parameter expressions live in code
// pieces made with the call's script code, and without them there are none.
bool CProduction_NT::HasParameterDecl(bool) const
{
    return Traced("CProduction_NT::HasParameterDecl", trace::kQuery, [] { return false; });
}

std::string CProduction_NT::GetParameterDecl(bool) const
{
    return Traced("CProduction_NT::GetParameterDecl", trace::kQuery, [] { return std::string(); });
}

bool CProduction_NT::HasParameterExpr(bool interpretable) const
{
    return Traced("CProduction_NT::HasParameterExpr", trace::kQuery, [&] {
        return m_pParamExprCode != nullptr && m_pParamExprCode->HasParameterExpr(interpretable);
    });
}

std::string CProduction_NT::GetParameterExpr(bool interpretable) const
{
    return Traced("CProduction_NT::GetParameterExpr", trace::kQuery, [&] {
        return m_pParamExprCode ? m_pParamExprCode->GetParameterExpr(interpretable) : std::string();
    });
}

void CProduction_NT::SetParameterExpr(const std::string& text, bool interpretable, bool exportable,
                                      CMVErrorData* errors)
{
    Traced("CProduction_NT::SetParameterExpr", trace::kMethod, [&] {
        // Interpreted and exported text share one object, so a second call for the other part
        // reuses it and leaves its `errors` argument unused.
        if (!m_pParamExprCode) m_pParamExprCode = new CMemberFunctionImpl(GetOptions(), 5, errors);
        m_pParamExprCode->SetParameterExpr(text, interpretable, exportable);
    });
}

bool CProduction_NT::GetInterpretable() const
{
    return Traced("CProduction_NT::GetInterpretable", trace::kAccessor, [] { return true; });
}

void CProduction_NT::SetInclusionScanner()
{
    Traced("CProduction_NT::SetInclusionScanner", trace::kMethod, [&] {
        if (m_pNextScanner) {
            // The inclusion comes from `m_pParentLink`, not from the called head in `m_pLink`;
            // without a parent link the scanner is given null.
            m_pNextScanner->SetInclusion(m_pParentLink ? m_pParentLink->GetInclusionIncl()
                                                       : nullptr);
        }
        ForRestOfChain(EChainWalk::kInclusionScanner,
                       [](CProduction& node) { node.SetInclusionScanner(); });
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_NT)

void CProduction_NT::NextSetUnite(const CBSet& set)
{
    // Adds to the set instead of replacing it, so tokens from several followers gather here until
    // Reset.
    Traced("CProduction_NT::NextSetUnite", trace::kStep, [&] { m_NextSet.Unite(set); });
}

void CProduction_NT::SetNextSkipSym(int32_t symbol)
{
    Traced("CProduction_NT::SetNextSkipSym", trace::kAccessor, [&] { m_nNextSkipSym = symbol; });
}

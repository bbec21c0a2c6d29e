/*
 * Manages what a terminal stores: its generated name, its symbol, what can follow it, and the code
 * attached to the token. The code sits in a separate record that the setters create through
 * Code(), while the getters test for null and answer with an empty or null value. Reset and a full
 * ResetIsReady both end in ResetToDefault, which restores the terminal's fixed analysis answers
 * and then goes on along the chain.
 */
#include "grammar/production_t.h"

#include "foundation/trace.h"
#include "interpreter/memberfunctionimpl.h"
#include "grammar/production_accept.h"

namespace {
// A terminal's analysis words after `ResetToDefault`.
constexpr uint16_t kTerminalReady =
    ready::kNodeNullable | ready::kGraphNullable | ready::kNextGraphNullable | ready::kNextSet;
}  // namespace

CProduction_T::CProduction_T(int32_t position, CProduction_LINK* head, const std::string& name,
                             ENodeKind type)
    : CProduction(position, head, name, type)
{
    Traced("CProduction_T::CProduction_T(int xnPos, CProduction_LINK*, ...)", trace::kStep, [] {});
}

CProduction_T::CProduction_T(const std::string& name, int32_t flag, ENodeKind type)
    : CProduction(name, flag != 0, type)
{
    Traced("CProduction_T::CProduction_T(const std::string& xsName, int, ...)", trace::kStep,
           [] {});
}

CProduction_T::~CProduction_T()
{
    Traced("CProduction_T::~CProduction_T", trace::kStep, [&] { m_pCode.reset(); });
}

CProduction_T::SCode::~SCode()
{
    // Deleting needs the complete class, hence the include of memberfunctionimpl.h; the header
    // only declares its name. Either pointer may still be null, which delete ignores.
    delete paramExprCode;
    delete actionCode;
}

// For writers only: a getter that called this would give a record to every terminal it asks.
CProduction_T::SCode& CProduction_T::Code()
{
    if (!m_pCode) m_pCode = std::make_unique<SCode>();
    return *m_pCode;
}

std::string CProduction_T::GetGenName() const
{
    return Traced("CProduction_T::GetGenName", trace::kAccessor, [&] { return m_sGenName.Str(); });
}

void CProduction_T::SetGenName(const std::string& name)
{
    Traced("CProduction_T::SetGenName", trace::kAccessor, [&] { m_sGenName.Assign(name); });
}

// For a name that must outlive the next SetGenName or Reset, use GetGenName, which returns a
// string of its own.
const char* CProduction_T::GetGenNamePtr() const
{
    return Traced("CProduction_T::GetGenNamePtr", trace::kAccessor,
                  [&] { return m_sGenName.CStr(); });
}

void CProduction_T::SetActionText(const std::string& text)
{
    Traced("CProduction_T::SetActionText", trace::kAccessor, [&] {
        // An empty text needs no record: without one the text reads empty.
        if (!m_pCode && text.empty()) return;
        // An empty text does get here when a record exists, and then it replaces the earlier
        // action, so HasActionText turns false.
        SCode& code = Code();
        // The caller may pass the record's own string, and then there is nothing to copy.
        if (&text != &code.actionText) code.actionText = text;
    });
}

void CProduction_T::SetSkipScanner(CNodeSkipScanner* scanner)
{
    Traced("CProduction_T::SetSkipScanner", trace::kAccessor, [&] { m_pSkipScanner = scanner; });
}

CNodeSkipScanner* CProduction_T::GetSkipScanner() const
{
    return Traced("CProduction_T::GetSkipScanner", trace::kAccessor,
                  [&] { return m_pSkipScanner; });
}

void CProduction_T::ResetToDefault()
{
    Traced("CProduction_T::ResetToDefault", trace::kStep, [&] {
        SetWords(0, kTerminalReady, 0);
        ResetNestedAndRest();
    });
}

// Either source is enough: an empty next set with skip symbol 12 gives true, and so would symbol
// 0, because only -1 stands for none.
bool CProduction_T::GetGetNext() const
{
    return Traced("CProduction_T::GetGetNext", trace::kQuery,
                  [&] { return !m_NextSet.IsEmpty() || m_nNextSkipSym != -1; });
}

void CProduction_T::Reset(bool resetSymbol)
{
    Traced("CProduction_T::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        m_nNextSkipSym = -1;
        m_NextSet.Reset();
        m_sGenName.Clear();
        // Lets the type check run again in the next compilation.
        m_bTypeCheckStarted = false;
        // The scanner belongs to the skip symbol cleared above, so the two must go together.
        m_pSkipScanner = nullptr;
        // Comes last, so that the terminal's own words stand whatever the base reset left in them.
        ResetToDefault();
    });
}

itp::CScopeBase* CProduction_T::PopScope()
{
    return Traced("CProduction_T::PopScope", trace::kMethod,
                  []() -> itp::CScopeBase* { return nullptr; });
}

// A terminal declares nothing of its own; its parameter expressions live in
// code pieces made with its script code, and without them there are none.
bool CProduction_T::HasParameterDecl(bool) const
{
    return Traced("CProduction_T::HasParameterDecl", trace::kQuery, [] { return false; });
}

std::string CProduction_T::GetParameterDecl(bool) const
{
    return Traced("CProduction_T::GetParameterDecl", trace::kQuery, [] { return std::string(); });
}

bool CProduction_T::HasParameterExpr(bool interpretable) const
{
    return Traced("CProduction_T::HasParameterExpr", trace::kQuery, [&] {
        return ParamExprCode() != nullptr && ParamExprCode()->HasParameterExpr(interpretable);
    });
}

std::string CProduction_T::GetParameterExpr(bool interpretable) const
{
    return Traced("CProduction_T::GetParameterExpr", trace::kQuery, [&] {
        return ParamExprCode() ? ParamExprCode()->GetParameterExpr(interpretable) : std::string();
    });
}

void CProduction_T::SetParameterExpr(const std::string& text, bool interpretable, bool exportable,
                                     CMVErrorData* errors)
{
    Traced("CProduction_T::SetParameterExpr", trace::kMethod, [&] {
        SCode& code = Code();
        // Made once and then shared by the interpreted and the exported text. A later call reuses
        // the object, so its errors argument has no effect.
        if (!code.paramExprCode)
            code.paramExprCode = new CMemberFunctionImpl(GetOptions(), 5, errors);
        code.paramExprCode->SetParameterExpr(text, interpretable, exportable);
    });
}

void CProduction_T::SetSym(int32_t symbol)
{
    Traced("CProduction_T::SetSym", trace::kAccessor, [&] {
        m_nSym = symbol;
        // Fills the node's own FIRST set at once; CompNTFirstSet reads m_nSym instead when it adds
        // to a caller's set.
        m_FirstSet.Add(symbol);
    });
}

bool CProduction_T::GetInterpretable() const
{
    return Traced("CProduction_T::GetInterpretable", trace::kAccessor, [] { return true; });
}

void CProduction_T::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_T::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        // The test is for equality: a mask with even one bit missing goes to the base alone, and
        // the fixed nullability answers are not put back.
        if (mask == ready::kAll) ResetToDefault();
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_T)

void CProduction_T::NextSetUnite(const CBSet& set)
{
    Traced("CProduction_T::NextSetUnite", trace::kStep, [&] { m_NextSet.Unite(set); });
}

void CProduction_T::SetNextSkipSym(int32_t symbol)
{
    Traced("CProduction_T::SetNextSkipSym", trace::kAccessor, [&] { m_nNextSkipSym = symbol; });
}

void CProduction_T::SetMemberFunction(CTokenFunction* function)
{
    Traced("CProduction_T::SetMemberFunction", trace::kAccessor, [&] {
        // Null on a terminal without a record creates none, as GetMemberFunction already returns
        // null there. With a record, null clears the pointer and deletes nothing.
        if (m_pCode || function != nullptr) Code().memberFunction = function;
    });
}

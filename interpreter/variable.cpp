/*
 * Implements the out-of-line part of a handle that shares one reference-counted value with other
 * handles. Construction binds a value and raises its count, and assignment moves the binding to
 * another value. The script operations pass through a tracing wrapper to the bound value, whose
 * own virtual method does the work, so behaviour depends on the value's class and not on the
 * handle. Constructors and assignment leave a value bound, which is why the forwarders dereference
 * the pointer without a test. Copying and dropping handles are inline in the header and work on
 * the same count.
 */
#include "interpreter/variable.h"

#include "foundation/enginetexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/enginevalues.h"

namespace itp {
namespace {

// Engine text of a missing interpreter object.
constexpr int kNotInitializedText = 1;

}  // namespace

// The header spells the level as the literal 10 and tests it inline, while the code here passes
// trace::kAccessor. If the two drifted apart, copies and accessors would trace under a different
// level from the constructors and assignment.
static_assert(kHandleTraceLevel == trace::kAccessor, "handles trace at the accessor level");

// A reference, not a copy, so the inline handle operations see a changed level at their next call.
// They test 10 > s_traceLevel: at level 9 they call TraceHandle, at level 10 they skip it.
const int32_t& CVariable::s_traceLevel = TraceLevel;

// The inline operations compare the level before they come here, so an untraced copy or accessor
// costs one comparison and no call.
void CVariable::TraceHandle(const char* name) { TraceEnter(name, "", trace::kAccessor); }

// The pointer is null until the traced body has run. Should the allocation throw, the constructor
// has not completed, so the destructor does not run and Release never meets the null pointer.
CVariable::CVariable() : m_value(nullptr), m_type(0), m_const(false), m_ret(0), m_member(false)
{
    Traced("CVariable::CVariable", trace::kAccessor, [&] {
        m_value = new CUndefined();
        // Counts this handle. Release deletes when it finds the count at 1, so a newly made value
        // has to start at 0 for the last handle to free it.
        ++m_value->m_refCount;
    });
}

// The handle takes a share in the value: a caller that passes a freshly made object must not
// delete it afterwards, because the last handle does.
CVariable::CVariable(CValueBase* value, bool isConst)
    : m_value(value), m_type(0), m_const(isConst), m_ret(0), m_member(false)
{
    Traced("CVariable::CVariable", trace::kAccessor, [&] {
        // Tested before the value is touched. The throw leaves the constructor unfinished, so no
        // count was raised and no destructor will lower one.
        if (value == nullptr)
            throw CWhatErrorInternal(GetResString<CEnginetexts>(kNotInitializedText));
        // A snapshot of the type at binding time. Nothing here refreshes it when the value later
        // reports another type, which is why GetType and GetValType can disagree.
        m_type = value->GetType();
        ++m_value->m_refCount;
    });
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): safe: the new value is taken first
CVariable& CVariable::operator=(const CVariable& other)
{
    // The explicit return type matters: without it the lambda would deduce a plain CVariable and
    // return a copy instead of this variable.
    return Traced("CVariable::operator=", trace::kAccessor, [&]() -> CVariable& {
        // Take the new value first, so that assigning a handle on the same
        // value (or the variable itself) never deletes it.
        CValueBase* value = other.m_value;
        // Example for self-assignment with a count of 1: this line makes it 2, Release brings it
        // back to 1, and the value survives. With Release first, the count would reach 0 and the
        // value would be deleted before being bound again.
        ++value->m_refCount;
        // The bytes are read into locals before Release because `other` may itself be stored
        // inside the value being released, for instance as an element of it, and would then be
        // destroyed along with that value.
        const uint8_t type = other.m_type;
        const bool isConst = other.m_const;
        const uint8_t ret = other.m_ret;
        const bool member = other.m_member;
        // Leaves the pointer null, so the new value has to be bound straight after. The count
        // raised above already belongs to this handle and is not raised again.
        Release();
        m_value = value;
        m_type = type;
        m_const = isConst;
        m_ret = ret;
        m_member = member;
        return *this;
    });
}

// Compares what the values hold, not whether the handles share one value. The value answers with a
// script result, which is turned into a C++ bool here; the type, const, return and member bytes
// are not compared by this method. A missing value on either side gives false, even when both are
// missing.
bool CVariable::operator==(const CVariable& other) const
{
    return Traced("CVariable::operator==", trace::kMethod, [&] {
        if (m_value == nullptr || other.m_value == nullptr) return false;
        return m_value->OperatorEqual(other).AsBoolean();
    });
}

// This and the following conversions are decided by the value's class. Which text or number a
// given kind of value yields, and how it fails, has to be looked up there.
std::string CVariable::AsString() const
{
    return Traced("CVariable::AsString", trace::kMethod, [&] { return m_value->AsString(); });
}

int32_t CVariable::AsInteger() const
{
    return Traced("CVariable::AsInteger", trace::kMethod, [&] { return m_value->AsInteger(); });
}

uint32_t CVariable::AsUnsignedInt() const
{
    return Traced("CVariable::AsUnsignedInt", trace::kMethod,
                  [&] { return m_value->AsUnsignedInt(); });
}

double CVariable::AsDouble() const
{
    return Traced("CVariable::AsDouble", trace::kMethod, [&] { return m_value->AsDouble(); });
}

bool CVariable::AsBoolean() const
{
    return Traced("CVariable::AsBoolean", trace::kMethod, [&] { return m_value->AsBoolean(); });
}

void CVariable::GetDebugInfo(DebugInfoSink& sink) const
{
    Traced("CVariable::GetDebugInfo", trace::kMethod, [&] { m_value->GetDebugInfo(sink); });
}

// The flag is passed on as it is. Unlike Subscript, the result keeps the const and member bytes
// the value gave it.
CVariable CVariable::Lookup(const std::string& member, bool flag) const
{
    return Traced("CVariable::Lookup", trace::kMethod,
                  [&] { return m_value->Lookup(member, flag); });
}

bool CVariable::IsModifying(int32_t operation) const
{
    return Traced("CVariable::IsModifying", trace::kMethod,
                  [&] { return m_value->IsModifying(operation); });
}

// The value finds the element, but it does not know which handle it was reached through, so the
// handle's own bytes are added here afterwards.
CVariable CVariable::Subscript(const CVariable& index, bool flag) const
{
    return Traced("CVariable::Subscript", trace::kMethod, [&] {
        CVariable element = m_value->Subscript(index, flag);
        // Overwrites in both directions: through a const variable the element becomes const, and
        // through a non-const one it becomes non-const, whatever the value returned. Just the
        // returned handle is changed, not the shared value. Without the flag the element stays as
        // the value made it.
        if (flag) {
            element.m_const = m_const;
            element.m_member = m_member;
        }
        return element;
    });
}

// The arguments travel by non-const reference, so the value receives the caller's own vector and
// can change its entries.
CVariable CVariable::Call(CScopeBase* scope, std::vector<CVariable>& arguments) const
{
    return Traced("CVariable::Call", trace::kMethod,
                  [&] { return m_value->Call(scope, arguments); });
}

CVariable CVariable::CheckCall(CScopeBase* scope, std::vector<CVariable>& arguments) const
{
    return Traced("CVariable::CheckCall", trace::kMethod,
                  [&] { return m_value->CheckCall(scope, arguments); });
}

CVariable CVariable::OperatorUnaryPlus() const
{
    return Traced("CVariable::OperatorUnaryPlus", trace::kMethod,
                  [&] { return m_value->OperatorUnaryPlus(); });
}

CVariable CVariable::OperatorUnaryMinus() const
{
    return Traced("CVariable::OperatorUnaryMinus", trace::kMethod,
                  [&] { return m_value->OperatorUnaryMinus(); });
}

CVariable CVariable::OperatorUnaryLogNot() const
{
    return Traced("CVariable::OperatorUnaryLogNot", trace::kMethod,
                  [&] { return m_value->OperatorUnaryLogNot(); });
}

CVariable CVariable::OperatorUnaryBinNot() const
{
    return Traced("CVariable::OperatorUnaryBinNot", trace::kMethod,
                  [&] { return m_value->OperatorUnaryBinNot(); });
}

// Const here covers the handle, not the value behind it: the pointer stays the same while the
// value is free to change, and other handles on it then see the change.
CVariable CVariable::OperatorIncrPre() const
{
    return Traced("CVariable::OperatorIncrPre", trace::kMethod,
                  [&] { return m_value->OperatorIncrPre(); });
}

CVariable CVariable::OperatorIncrPost() const
{
    return Traced("CVariable::OperatorIncrPost", trace::kMethod,
                  [&] { return m_value->OperatorIncrPost(); });
}

CVariable CVariable::OperatorDecrPre() const
{
    return Traced("CVariable::OperatorDecrPre", trace::kMethod,
                  [&] { return m_value->OperatorDecrPre(); });
}

CVariable CVariable::OperatorDecrPost() const
{
    return Traced("CVariable::OperatorDecrPost", trace::kMethod,
                  [&] { return m_value->OperatorDecrPost(); });
}

// Assignment in the script sense: the operand goes to the bound value and this handle is not
// rebound, in contrast to operator=, which drops the old value. The const byte is not consulted on
// the way.
CVariable CVariable::OperatorAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorAssign", trace::kMethod,
                  [&] { return m_value->OperatorAssign(other); });
}

CVariable CVariable::OperatorInit(const CVariable& other) const
{
    return Traced("CVariable::OperatorInit", trace::kMethod,
                  [&] { return m_value->OperatorInit(other); });
}

// A separate virtual slot from the overload without a flag. The two forward to different overloads
// of the value, so a change to one does not reach the other.
CVariable CVariable::OperatorInit(const CVariable& other, bool flag) const
{
    return Traced("CVariable::OperatorInit", trace::kMethod,
                  [&] { return m_value->OperatorInit(other, flag); });
}

CVariable CVariable::OperatorExclusiveOr(const CVariable& other) const
{
    return Traced("CVariable::OperatorExclusiveOr", trace::kMethod,
                  [&] { return m_value->OperatorExclusiveOr(other); });
}

CVariable CVariable::OperatorInclusiveOr(const CVariable& other) const
{
    return Traced("CVariable::OperatorInclusiveOr", trace::kMethod,
                  [&] { return m_value->OperatorInclusiveOr(other); });
}

CVariable CVariable::OperatorAnd(const CVariable& other) const
{
    return Traced("CVariable::OperatorAnd", trace::kMethod,
                  [&] { return m_value->OperatorAnd(other); });
}

CVariable CVariable::OperatorLeftShift(const CVariable& other) const
{
    return Traced("CVariable::OperatorLeftShift", trace::kMethod,
                  [&] { return m_value->OperatorLeftShift(other); });
}

CVariable CVariable::OperatorRightShift(const CVariable& other) const
{
    return Traced("CVariable::OperatorRightShift", trace::kMethod,
                  [&] { return m_value->OperatorRightShift(other); });
}

// The compound assignments go to dedicated operations of the value; they are not built here from
// the plain operator followed by OperatorAssign.
CVariable CVariable::OperatorPlusAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorPlusAssign", trace::kMethod,
                  [&] { return m_value->OperatorPlusAssign(other); });
}

CVariable CVariable::OperatorMinusAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorMinusAssign", trace::kMethod,
                  [&] { return m_value->OperatorMinusAssign(other); });
}

CVariable CVariable::OperatorMultiplyAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorMultiplyAssign", trace::kMethod,
                  [&] { return m_value->OperatorMultiplyAssign(other); });
}

CVariable CVariable::OperatorDivideAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorDivideAssign", trace::kMethod,
                  [&] { return m_value->OperatorDivideAssign(other); });
}

CVariable CVariable::OperatorModuloAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorModuloAssign", trace::kMethod,
                  [&] { return m_value->OperatorModuloAssign(other); });
}

CVariable CVariable::OperatorExclusiveOrAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorExclusiveOrAssign", trace::kMethod,
                  [&] { return m_value->OperatorExclusiveOrAssign(other); });
}

CVariable CVariable::OperatorInclusiveOrAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorInclusiveOrAssign", trace::kMethod,
                  [&] { return m_value->OperatorInclusiveOrAssign(other); });
}

CVariable CVariable::OperatorAndAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorAndAssign", trace::kMethod,
                  [&] { return m_value->OperatorAndAssign(other); });
}

CVariable CVariable::OperatorLShiftAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorLShiftAssign", trace::kMethod,
                  [&] { return m_value->OperatorLShiftAssign(other); });
}

CVariable CVariable::OperatorRShiftAssign(const CVariable& other) const
{
    return Traced("CVariable::OperatorRShiftAssign", trace::kMethod,
                  [&] { return m_value->OperatorRShiftAssign(other); });
}

CVariable CVariable::OperatorPlus(const CVariable& other) const
{
    return Traced("CVariable::OperatorPlus", trace::kMethod,
                  [&] { return m_value->OperatorPlus(other); });
}

CVariable CVariable::OperatorMinus(const CVariable& other) const
{
    return Traced("CVariable::OperatorMinus", trace::kMethod,
                  [&] { return m_value->OperatorMinus(other); });
}

CVariable CVariable::OperatorMultiply(const CVariable& other) const
{
    return Traced("CVariable::OperatorMultiply", trace::kMethod,
                  [&] { return m_value->OperatorMultiply(other); });
}

CVariable CVariable::OperatorDivide(const CVariable& other) const
{
    return Traced("CVariable::OperatorDivide", trace::kMethod,
                  [&] { return m_value->OperatorDivide(other); });
}

CVariable CVariable::OperatorModulo(const CVariable& other) const
{
    return Traced("CVariable::OperatorModulo", trace::kMethod,
                  [&] { return m_value->OperatorModulo(other); });
}

// The right operand arrives as a finished variable, so any short-circuit evaluation has to be done
// by the caller before this point. The same holds for OperatorLogAnd.
CVariable CVariable::OperatorLogOr(const CVariable& other) const
{
    return Traced("CVariable::OperatorLogOr", trace::kMethod,
                  [&] { return m_value->OperatorLogOr(other); });
}

CVariable CVariable::OperatorLogAnd(const CVariable& other) const
{
    return Traced("CVariable::OperatorLogAnd", trace::kMethod,
                  [&] { return m_value->OperatorLogAnd(other); });
}

// Returns the script result as a variable, where operator== yields a C++ bool. Both rest on the
// value's OperatorEqual.
CVariable CVariable::OperatorEqual(const CVariable& other) const
{
    return Traced("CVariable::OperatorEqual", trace::kMethod,
                  [&] { return m_value->OperatorEqual(other); });
}

// Asked of the value separately, not derived by negating OperatorEqual, so a value class has to
// keep the two consistent. The ordering operators below are likewise independent of one another.
CVariable CVariable::OperatorNotEqual(const CVariable& other) const
{
    return Traced("CVariable::OperatorNotEqual", trace::kMethod,
                  [&] { return m_value->OperatorNotEqual(other); });
}

CVariable CVariable::OperatorLess(const CVariable& other) const
{
    return Traced("CVariable::OperatorLess", trace::kMethod,
                  [&] { return m_value->OperatorLess(other); });
}

CVariable CVariable::OperatorGreater(const CVariable& other) const
{
    return Traced("CVariable::OperatorGreater", trace::kMethod,
                  [&] { return m_value->OperatorGreater(other); });
}

CVariable CVariable::OperatorGreaterEqual(const CVariable& other) const
{
    return Traced("CVariable::OperatorGreaterEqual", trace::kMethod,
                  [&] { return m_value->OperatorGreaterEqual(other); });
}

CVariable CVariable::OperatorLessEqual(const CVariable& other) const
{
    return Traced("CVariable::OperatorLessEqual", trace::kMethod,
                  [&] { return m_value->OperatorLessEqual(other); });
}

}  // namespace itp

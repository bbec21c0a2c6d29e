/*
 * Implements every method here by handing its arguments unchanged to the CValueBase method of the
 * same name and returning that result. No state is read or changed at this level, and errors
 * thrown by the base pass through. The qualified call is essential: it selects the base version
 * even for a virtual method, whereas the bare name would call the same function again without end.
 * Behaviour is therefore decided in CValueBase, or in a class that overrides a method.
 */
#include "ivalrun/valuedefaults.h"

#include <ostream>

namespace ival {

itp::CVariable CValueDefaults::ParamEnd(itp::CScopeBase* scope)
{
    return CValueBase::ParamEnd(scope);
}

// Both ParamEnd overloads are needed, because declaring one in a derived class hides the other of
// the base. The vector is passed on by reference, so changes the base makes to it reach the
// caller.
itp::CVariable CValueDefaults::ParamEnd(itp::CScopeBase* scope,
                                        std::vector<itp::CVariable>& parameters)
{
    return CValueBase::ParamEnd(scope, parameters);
}

// The five conversions are independent: none is derived from another here, so a class that
// overrides AsInteger does not thereby change AsDouble or AsString at this level.
std::string CValueDefaults::AsString() const { return CValueBase::AsString(); }

int32_t CValueDefaults::AsInteger() const { return CValueBase::AsInteger(); }

uint32_t CValueDefaults::AsUnsignedInt() const { return CValueBase::AsUnsignedInt(); }

double CValueDefaults::AsDouble() const { return CValueBase::AsDouble(); }

bool CValueDefaults::AsBoolean() const { return CValueBase::AsBoolean(); }

void CValueDefaults::GetDebugInfo(itp::DebugInfoSink& sink) const
{
    CValueBase::GetDebugInfo(sink);
}

// The flag is forwarded as received; this level attaches no meaning to it.
itp::CVariable CValueDefaults::Lookup(const std::string& member, bool flag)
{
    return CValueBase::Lookup(member, flag);
}

bool CValueDefaults::IsModifying(int32_t operation) const
{
    return CValueBase::IsModifying(operation);
}

itp::CVariable CValueDefaults::Subscript(const itp::CVariable& index, bool flag)
{
    return CValueBase::Subscript(index, flag);
}

// Call and CheckCall have identical signatures, so crossing the two forwards would compile without
// a warning. Each must name its own counterpart.
itp::CVariable CValueDefaults::Call(itp::CScopeBase* scope, std::vector<itp::CVariable>& arguments)
{
    return CValueBase::Call(scope, arguments);
}

itp::CVariable CValueDefaults::CheckCall(itp::CScopeBase* scope,
                                         std::vector<itp::CVariable>& arguments)
{
    return CValueBase::CheckCall(scope, arguments);
}

itp::CVariable CValueDefaults::OperatorUnaryPlus() { return CValueBase::OperatorUnaryPlus(); }

itp::CVariable CValueDefaults::OperatorUnaryMinus() { return CValueBase::OperatorUnaryMinus(); }

itp::CVariable CValueDefaults::OperatorUnaryLogNot() { return CValueBase::OperatorUnaryLogNot(); }

itp::CVariable CValueDefaults::OperatorUnaryBinNot() { return CValueBase::OperatorUnaryBinNot(); }

// Prefix and postfix are told apart by name only, as neither takes a parameter. The base alone
// decides whether the old or the new value is returned.
itp::CVariable CValueDefaults::OperatorIncrPre() { return CValueBase::OperatorIncrPre(); }

itp::CVariable CValueDefaults::OperatorIncrPost() { return CValueBase::OperatorIncrPost(); }

itp::CVariable CValueDefaults::OperatorDecrPre() { return CValueBase::OperatorDecrPre(); }

itp::CVariable CValueDefaults::OperatorDecrPost() { return CValueBase::OperatorDecrPost(); }

itp::CVariable CValueDefaults::OperatorAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorAssign(other);
}

itp::CVariable CValueDefaults::OperatorInit(const itp::CVariable& other)
{
    return CValueBase::OperatorInit(other);
}

// A separate overload rather than a default argument: the base is called with the flag only when
// the caller gave one.
itp::CVariable CValueDefaults::OperatorInit(const itp::CVariable& other, bool flag)
{
    return CValueBase::OperatorInit(other, flag);
}

itp::CVariable CValueDefaults::OperatorExclusiveOr(const itp::CVariable& other)
{
    return CValueBase::OperatorExclusiveOr(other);
}

itp::CVariable CValueDefaults::OperatorInclusiveOr(const itp::CVariable& other)
{
    return CValueBase::OperatorInclusiveOr(other);
}

itp::CVariable CValueDefaults::OperatorAnd(const itp::CVariable& other)
{
    return CValueBase::OperatorAnd(other);
}

itp::CVariable CValueDefaults::OperatorLeftShift(const itp::CVariable& other)
{
    return CValueBase::OperatorLeftShift(other);
}

itp::CVariable CValueDefaults::OperatorRightShift(const itp::CVariable& other)
{
    return CValueBase::OperatorRightShift(other);
}

// Compound assignments go to the base's own compound methods and are not put together here from
// OperatorPlus and OperatorAssign. Overriding OperatorPlus alone does not redirect += at this
// level; the same holds for the other compound forms below.
itp::CVariable CValueDefaults::OperatorPlusAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorPlusAssign(other);
}

itp::CVariable CValueDefaults::OperatorMinusAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorMinusAssign(other);
}

itp::CVariable CValueDefaults::OperatorMultiplyAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorMultiplyAssign(other);
}

itp::CVariable CValueDefaults::OperatorDivideAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorDivideAssign(other);
}

itp::CVariable CValueDefaults::OperatorModuloAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorModuloAssign(other);
}

itp::CVariable CValueDefaults::OperatorExclusiveOrAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorExclusiveOrAssign(other);
}

itp::CVariable CValueDefaults::OperatorInclusiveOrAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorInclusiveOrAssign(other);
}

itp::CVariable CValueDefaults::OperatorAndAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorAndAssign(other);
}

itp::CVariable CValueDefaults::OperatorLShiftAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorLShiftAssign(other);
}

itp::CVariable CValueDefaults::OperatorRShiftAssign(const itp::CVariable& other)
{
    return CValueBase::OperatorRShiftAssign(other);
}

itp::CVariable CValueDefaults::OperatorPlus(const itp::CVariable& other)
{
    return CValueBase::OperatorPlus(other);
}

itp::CVariable CValueDefaults::OperatorMinus(const itp::CVariable& other)
{
    return CValueBase::OperatorMinus(other);
}

itp::CVariable CValueDefaults::OperatorMultiply(const itp::CVariable& other)
{
    return CValueBase::OperatorMultiply(other);
}

itp::CVariable CValueDefaults::OperatorDivide(const itp::CVariable& other)
{
    return CValueBase::OperatorDivide(other);
}

itp::CVariable CValueDefaults::OperatorModulo(const itp::CVariable& other)
{
    return CValueBase::OperatorModulo(other);
}

// The right operand arrives as a finished CVariable, so skipping its evaluation, as || and && do
// in C++, can only be decided before this call. The same goes for OperatorLogAnd.
itp::CVariable CValueDefaults::OperatorLogOr(const itp::CVariable& other)
{
    return CValueBase::OperatorLogOr(other);
}

itp::CVariable CValueDefaults::OperatorLogAnd(const itp::CVariable& other)
{
    return CValueBase::OperatorLogAnd(other);
}

itp::CVariable CValueDefaults::OperatorEqual(const itp::CVariable& other)
{
    return CValueBase::OperatorEqual(other);
}

// Forwarded on its own and not computed as the negation of OperatorEqual, so a class that changes
// one comparison has to consider the others too.
itp::CVariable CValueDefaults::OperatorNotEqual(const itp::CVariable& other)
{
    return CValueBase::OperatorNotEqual(other);
}

itp::CVariable CValueDefaults::OperatorLess(const itp::CVariable& other)
{
    return CValueBase::OperatorLess(other);
}

itp::CVariable CValueDefaults::OperatorGreater(const itp::CVariable& other)
{
    return CValueBase::OperatorGreater(other);
}

itp::CVariable CValueDefaults::OperatorGreaterEqual(const itp::CVariable& other)
{
    return CValueBase::OperatorGreaterEqual(other);
}

itp::CVariable CValueDefaults::OperatorLessEqual(const itp::CVariable& other)
{
    return CValueBase::OperatorLessEqual(other);
}

// As a member, this has the value on the left and the stream as its argument, the reverse of the
// usual stream << value. The stream returned is the one the base returns.
std::ostream& CValueDefaults::operator<<(std::ostream& out) { return CValueBase::operator<<(out); }

// The wide overload is declared beside the narrow one for the same hiding reason as ParamEnd; the
// type of the stream picks between them.
std::wostream& CValueDefaults::operator<<(std::wostream& out)
{
    return CValueBase::operator<<(out);
}
}  // namespace ival

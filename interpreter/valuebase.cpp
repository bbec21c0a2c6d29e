/*
 * Supplies the fallback behaviour a value kind gets for each operation it does not override.
 * Nearly all bodies run inside Traced under the method's own name and end in an interpreter error;
 * GetDebugInfo and IsModifying are the operations that answer normally. Operator defaults go
 * through RaiseOnValue or RaiseOnOperands, while conversions, member lookup and the parameter and
 * call checks call ThrowICppError directly with their own message. The type name in a message
 * comes from the virtual GetType, so it is that of the derived kind. No fallback tries another
 * operation first, so supporting one operator gives a kind no related one.
 */
#include "interpreter/valuebase.h"

#include <ostream>

#include "foundation/trace.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/debuginfosink.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/restextscpp.h"
#include "interpreter/variable.h"

namespace itp {
namespace {

constexpr const char* kUnknownValueText = "???";

}  // namespace

// The count starts at 0 because no handle is bound yet; the first CVariable to bind the value
// raises it to 1. The trace call wraps an empty body, so it only records the construction.
CValueBase::CValueBase() : m_refCount(0)
{
    Traced("CValueBase::CValueBase", trace::kMethod, [] {});
}

// The source is left unnamed because nothing is read from it. If a value with 3 handles were
// copied along with its count, the copy would still stand at 3 after its only handle was released
// and would never be deleted.
CValueBase::CValueBase(const CValueBase&) : m_refCount(0)
{
    Traced("CValueBase::CValueBase", trace::kMethod, [] {});
}

// There is nothing to release here, since the only field is a plain integer. The count is not
// checked, so deleting a value directly while handles are bound leaves those handles dangling.
CValueBase::~CValueBase() = default;

// Declared [[noreturn]], so it depends on ThrowICppError never coming back. GetType is pure
// virtual in this class, so this must not be reached from the constructor or destructor of
// CValueBase, where no derived override is in effect.
void CValueBase::RaiseOnValue(const char* operation) const
{
    ThrowICppError(restextscpp::kOperatorOnValue, 0, operation, TypeName(GetType()));
}

// The type of this value, the left operand, is passed before that of the other one, so the order
// of the operands can be read from the message. Only the type of the other operand is asked for,
// not its content.
void CValueBase::RaiseOnOperands(const char* operation, const CVariable& other) const
{
    ThrowICppError(restextscpp::kOperatorOnOperands, 0, operation, TypeName(GetType()),
                   TypeName(other.GetValType()));
}

CVariable CValueBase::ParamEnd(CScopeBase*)
{
    // The explicit return type is required here and in the similar lambdas below: a body that only
    // throws would otherwise be deduced as void, and the method could not return the result of
    // Traced as a CVariable.
    return Traced("CValueBase::ParamEnd", trace::kMethod, [&]() -> CVariable {
        ThrowICppError(restextscpp::kValueHasNoParameters, 0, "", "");
    });
}

// Raises the same error as the overload without a list; the parameters are neither read nor
// changed.
CVariable CValueBase::ParamEnd(CScopeBase*, std::vector<CVariable>&)
{
    return Traced("CValueBase::ParamEnd", trace::kMethod, [&]() -> CVariable {
        ThrowICppError(restextscpp::kValueHasNoParameters, 0, "", "");
    });
}

// The error names the value's type and the wanted target, here "str". Each conversion stands
// alone: a kind that overrides only AsInteger still raises from AsDouble and AsBoolean.
std::string CValueBase::AsString() const
{
    return Traced("CValueBase::AsString", trace::kMethod, [&]() -> std::string {
        ThrowICppError(restextscpp::kCannotConvert, 0, TypeName(GetType()), "str");
    });
}

int32_t CValueBase::AsInteger() const
{
    return Traced("CValueBase::AsInteger", trace::kMethod, [&]() -> int32_t {
        ThrowICppError(restextscpp::kCannotConvert, 0, TypeName(GetType()), "int");
    });
}

uint32_t CValueBase::AsUnsignedInt() const
{
    return Traced("CValueBase::AsUnsignedInt", trace::kMethod, [&]() -> uint32_t {
        ThrowICppError(restextscpp::kCannotConvert, 0, TypeName(GetType()), "unsigned int");
    });
}

double CValueBase::AsDouble() const
{
    return Traced("CValueBase::AsDouble", trace::kMethod, [&]() -> double {
        ThrowICppError(restextscpp::kCannotConvert, 0, TypeName(GetType()), "double");
    });
}

bool CValueBase::AsBoolean() const
{
    return Traced("CValueBase::AsBoolean", trace::kMethod, [&]() -> bool {
        ThrowICppError(restextscpp::kCannotConvert, 0, TypeName(GetType()), "bool");
    });
}

void CValueBase::GetDebugInfo(DebugInfoSink& sink) const
{
    Traced("CValueBase::GetDebugInfo", trace::kMethod, [&] {
        sink.SetTypeText(TypeName(GetType()));
        sink.SetValueTexts("", kUnknownValueText);
        sink.SetNumber(0);
    });
}

CVariable CValueBase::Lookup(const std::string& member, bool)
{
    return Traced("CValueBase::Lookup", trace::kMethod, [&]() -> CVariable {
        // Type and member are joined into one qualified name: for a type named T and the member
        // size, the message receives "T::size".
        ThrowICppError(restextscpp::kUnknownMember, 0, TypeName(GetType()) + "::" + member, "");
    });
}

// Answers false whatever the operation code is, so a kind reports a modifying operation only by
// overriding this.
bool CValueBase::IsModifying(int32_t) const
{
    return Traced("CValueBase::IsModifying", trace::kMethod, [] { return false; });
}

// The index is ignored, so the error names the type of the subscripted value but not that of the
// index.
CVariable CValueBase::Subscript(const CVariable&, bool)
{
    return Traced("CValueBase::Subscript", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": Subscript"); });
}

CVariable CValueBase::Call(CScopeBase*, std::vector<CVariable>&)
{
    return Traced("CValueBase::Call", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": Call"); });
}

// Unlike Call, the error here says that a check is impossible and carries no type name.
CVariable CValueBase::CheckCall(CScopeBase*, std::vector<CVariable>&)
{
    return Traced("CValueBase::CheckCall", trace::kMethod, [&]() -> CVariable {
        ThrowICppError(restextscpp::kTypeCheckImpossible, 0, "", "");
    });
}

CVariable CValueBase::OperatorUnaryPlus()
{
    return Traced("CValueBase::OperatorUnaryPlus", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": operator unary +"); });
}

CVariable CValueBase::OperatorUnaryMinus()
{
    return Traced("CValueBase::OperatorUnaryMinus", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": operator unary -"); });
}

// Does not fall back on AsBoolean: a kind that converts to bool still raises for ! until it
// overrides this too.
CVariable CValueBase::OperatorUnaryLogNot()
{
    return Traced("CValueBase::OperatorUnaryLogNot", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": operator !"); });
}

CVariable CValueBase::OperatorUnaryBinNot()
{
    return Traced("CValueBase::OperatorUnaryBinNot", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue(": operator ~"); });
}

CVariable CValueBase::OperatorIncrPre()
{
    return Traced("CValueBase::OperatorIncrPre", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue("prefix ++"); });
}

// Prefix and postfix forms are separate operations with separate texts, so a kind has to override
// both to support both.
CVariable CValueBase::OperatorIncrPost()
{
    return Traced("CValueBase::OperatorIncrPost", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue("postfix ++"); });
}

CVariable CValueBase::OperatorDecrPre()
{
    return Traced("CValueBase::OperatorDecrPre", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue("prefix -"); });
}

CVariable CValueBase::OperatorDecrPost()
{
    return Traced("CValueBase::OperatorDecrPost", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue("postfix --"); });
}

// Assignment and initialisation are independent: overriding this leaves both OperatorInit
// overloads raising.
CVariable CValueBase::OperatorAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("=", other); });
}

CVariable CValueBase::OperatorInit(const CVariable& other)
{
    return Traced("CValueBase::OperatorInit", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("init", other); });
}

// Names only this value's type, whereas the overload without the flag names the types of both
// sides.
CVariable CValueBase::OperatorInit(const CVariable&, bool)
{
    return Traced("CValueBase::OperatorInit", trace::kMethod,
                  [&]() -> CVariable { RaiseOnValue("init"); });
}

CVariable CValueBase::OperatorExclusiveOr(const CVariable& other)
{
    return Traced("CValueBase::OperatorExclusiveOr", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("^", other); });
}

CVariable CValueBase::OperatorInclusiveOr(const CVariable& other)
{
    return Traced("CValueBase::OperatorInclusiveOr", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("|", other); });
}

CVariable CValueBase::OperatorAnd(const CVariable& other)
{
    return Traced("CValueBase::OperatorAnd", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("&", other); });
}

CVariable CValueBase::OperatorLeftShift(const CVariable& other)
{
    return Traced("CValueBase::OperatorLeftShift", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("<<", other); });
}

CVariable CValueBase::OperatorRightShift(const CVariable& other)
{
    return Traced("CValueBase::OperatorRightShift", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands(">>", other); });
}

// The compound assignments are not built from the plain operator and OperatorAssign. A kind that
// overrides OperatorPlus and OperatorAssign still raises for += until this is overridden as well.
CVariable CValueBase::OperatorPlusAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorPlusAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("+=", other); });
}

CVariable CValueBase::OperatorMinusAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorMinusAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("-=", other); });
}

CVariable CValueBase::OperatorMultiplyAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorMultiplyAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("*=", other); });
}

CVariable CValueBase::OperatorDivideAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorDivideAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("/=", other); });
}

CVariable CValueBase::OperatorModuloAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorModuloAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("%=", other); });
}

CVariable CValueBase::OperatorExclusiveOrAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorExclusiveOrAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("^=", other); });
}

CVariable CValueBase::OperatorInclusiveOrAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorInclusiveOrAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("|=", other); });
}

CVariable CValueBase::OperatorAndAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorAndAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("&=", other); });
}

CVariable CValueBase::OperatorLShiftAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorLShiftAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("<<=", other); });
}

CVariable CValueBase::OperatorRShiftAssign(const CVariable& other)
{
    return Traced("CValueBase::OperatorRShiftAssign", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands(">>=", other); });
}

CVariable CValueBase::OperatorPlus(const CVariable& other)
{
    return Traced("CValueBase::OperatorPlus", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("+", other); });
}

CVariable CValueBase::OperatorMinus(const CVariable& other)
{
    return Traced("CValueBase::OperatorMinus", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("-", other); });
}

CVariable CValueBase::OperatorMultiply(const CVariable& other)
{
    return Traced("CValueBase::OperatorMultiply", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("*", other); });
}

CVariable CValueBase::OperatorDivide(const CVariable& other)
{
    return Traced("CValueBase::OperatorDivide", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("/", other); });
}

CVariable CValueBase::OperatorModulo(const CVariable& other)
{
    return Traced("CValueBase::OperatorModulo", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("%", other); });
}

// The right operand arrives as a finished CVariable, so short-circuiting cannot be done in here; a
// caller that wants it has to decide before making the call. The same holds for OperatorLogAnd.
CVariable CValueBase::OperatorLogOr(const CVariable& other)
{
    return Traced("CValueBase::OperatorLogOr", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("||", other); });
}

CVariable CValueBase::OperatorLogAnd(const CVariable& other)
{
    return Traced("CValueBase::OperatorLogAnd", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("&&", other); });
}

// Even equality has no default answer: comparing a value with itself raises too, as there is no
// fallback on object identity.
CVariable CValueBase::OperatorEqual(const CVariable& other)
{
    return Traced("CValueBase::OperatorEqual", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("==", other); });
}

CVariable CValueBase::OperatorNotEqual(const CVariable& other)
{
    return Traced("CValueBase::OperatorNotEqual", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("!=", other); });
}

CVariable CValueBase::OperatorLess(const CVariable& other)
{
    return Traced("CValueBase::OperatorLess", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("<", other); });
}

CVariable CValueBase::OperatorGreater(const CVariable& other)
{
    return Traced("CValueBase::OperatorGreater", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands(">", other); });
}

// Not derived from OperatorLess or from OperatorGreater and OperatorEqual, so each of the six
// comparisons needs its own override.
CVariable CValueBase::OperatorGreaterEqual(const CVariable& other)
{
    return Traced("CValueBase::OperatorGreaterEqual", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands(">=", other); });
}

CVariable CValueBase::OperatorLessEqual(const CVariable& other)
{
    return Traced("CValueBase::OperatorLessEqual", trace::kMethod,
                  [&]() -> CVariable { RaiseOnOperands("<=", other); });
}

// As a member operator it has the value on the left and the stream on the right, as in value <<
// stream. The default raises before anything is written to the stream.
std::ostream& CValueBase::operator<<(std::ostream&)
{
    return Traced("CValueBase::operator<<", trace::kMethod,
                  [&]() -> std::ostream& { RaiseOnValue("cout << "); });
}

// Wide streams have their own operation, so a kind that prints to a narrow stream still raises
// here unless it overrides this one too.
std::wostream& CValueBase::operator<<(std::wostream&)
{
    return Traced("CValueBase::operator<<", trace::kMethod,
                  [&]() -> std::wostream& { RaiseOnValue("wcout << "); });
}

}  // namespace itp

/*
 * Implements the number, text, node, void and function values of script code, with the conversions
 * between them. A function call enters through Invoke, Run or RunNumbers, which all go through the
 * private Call template: it guards and counts the call, runs the body on an SRun and delivers the
 * result. The RunSlotCode... functions repeat the guard and the count around a CSlotCode instead.
 * Results come back either boxed or, where the caller passed a place for a number or a text,
 * written there with an empty optional as the sign. MakeDefaultValue, ConvertedNumber and
 * MakeConvertedCopy supply what a result needs when the body gave no value or one of another type.
 */
#include "ivalrun/values.h"

#include <ostream>

#include "interpreter/cpp_helper.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "ivalrun/classscope.h"
#include "ivalrun/slotcode.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/dnodevalue.h"
#include "ivalrun/errors.h"
#include "ivalrun/format.h"
#include "ivalrun/syntax.h"
#include "ivalrun/tables.h"

namespace ival {
namespace {

// The number held by `variable`, converted to `type`; error 18 otherwise.
SNum NumberOf(const itp::CVariable& variable, uint8_t type, int32_t position)
{
    itp::CValueBase* value = variable.GetValue();
    const uint8_t from = value->GetType();
    if (!IsNum(from))
        RaiseError(kCannotConvert, position, position, itp::TypeName(from), itp::TypeName(type));
    // A value may have a number type without being a CNumValue. Such a value is read through
    // AsBoolean, so it counts as 0 or 1 whatever `type` is asked for.
    if (auto* number = dynamic_cast<CNumValue*>(value)) return Convert(number->m_num, type);
    return Convert(MakeBool(value->AsBoolean()), type);
}

itp::CVariable Bool(bool value) { return itp::CVariable(new CNumValue(MakeBool(value)), false); }

}  // namespace

// Only a char reads as text, a string of one character: code 65 gives "A". Other numbers get the
// inherited answer, so writing a number out goes through operator<< and NumberText instead.
std::string CNumValue::AsString() const
{
    if (m_num.type == kChar) return std::string(1, static_cast<char>(m_num.i));
    return CValueDefaults::AsString();
}

// Goes through Convert because `i` holds the value only for the kinds that are not floating;
// reading it directly from a double would be wrong.
int32_t CNumValue::AsInteger() const { return static_cast<int32_t>(Convert(m_num, kInt).i); }
uint32_t CNumValue::AsUnsignedInt() const { return static_cast<uint32_t>(Convert(m_num, kUInt).i); }
double CNumValue::AsDouble() const { return ival::AsDouble(m_num); }
bool CNumValue::AsBoolean() const { return AsBool(m_num); }

// The object keeps its own kind and the other value is converted to it, so an integer stays an
// integer when a double is assigned. If the conversion raises, m_num is unchanged. The operators
// are given no source position, hence the 0.
itp::CVariable CNumValue::OperatorAssign(const itp::CVariable& other)
{
    m_num = NumberOf(other, m_num.type, 0);
    return itp::CVariable(this, false);
}

itp::CVariable CNumValue::OperatorInit(const itp::CVariable& other)
{
    return OperatorAssign(other);
}

// Both sides are brought to their common kind first, and only then compared, in the member that
// kind uses. The comparison is exact, with no tolerance for floating kinds.
itp::CVariable CNumValue::OperatorEqual(const itp::CVariable& other)
{
    const SNum b = NumberOf(other, CommonKind(m_num.type, other.GetValType()), 0);
    const SNum a = Convert(m_num, b.type);
    return Bool(IsFloating(a.type) ? a.d == b.d : a.i == b.i);
}

// Defined as the negation, so the two operators cannot disagree: a NaN is unequal to itself, as
// OperatorEqual answers false for it.
itp::CVariable CNumValue::OperatorNotEqual(const itp::CVariable& other)
{
    return Bool(!OperatorEqual(other).AsBoolean());
}

std::ostream& CNumValue::operator<<(std::ostream& out) { return out << NumberText(m_num); }

uint8_t CStrValue::GetType() const { return kStr; }

// Accepts text alone, without converting numbers or chars. The type is tested before m_text is
// touched, so a refused assignment leaves the old text.
itp::CVariable CStrValue::OperatorAssign(const itp::CVariable& other)
{
    if (other.GetValType() != kStr) RaiseOnOperands("=", other);
    m_text = other.AsString();
    return itp::CVariable(this, false);
}

itp::CVariable CStrValue::OperatorInit(const itp::CVariable& other)
{
    return OperatorAssign(other);
}

itp::CVariable CStrValue::OperatorPlus(const itp::CVariable& other)
{
    if (other.GetValType() != kStr) RaiseOnOperands("+", other);
    return itp::CVariable(new CStrValue(m_text + other.AsString()), false);
}

itp::CVariable CStrValue::OperatorEqual(const itp::CVariable& other)
{
    if (other.GetValType() != kStr) RaiseOnOperands("==", other);
    return Bool(m_text == other.AsString());
}

itp::CVariable CStrValue::OperatorNotEqual(const itp::CVariable& other)
{
    return Bool(!OperatorEqual(other).AsBoolean());
}

// Compares byte by byte as std::string does, so order follows character codes and a prefix comes
// first: "ab" is less than "abc".
itp::CVariable CStrValue::OperatorLess(const itp::CVariable& other)
{
    if (other.GetValType() != kStr) RaiseOnOperands("<", other);
    return Bool(m_text < other.AsString());
}

// Writes the counted bytes unformatted, so zero bytes inside the text are kept and a width set on
// the stream has no influence.
std::ostream& CStrValue::operator<<(std::ostream& out)
{
    return out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
}

// Gives the node of the other operand by reference, valid as long as that value lives. The
// operation's name is used for the error alone, and the code relies on RaiseOnOperands not
// returning, since `node` is used right after it.
const ScriptNode& CNodeValue::Operand(const char* operation, const itp::CVariable& other) const
{
    auto* node = dynamic_cast<CNodeValue*>(other.GetValue());
    if (node == nullptr) RaiseOnOperands(operation, other);
    return node->m_node;
}

// The handle is replaced, not the node's content: afterwards both values refer to the same node.
itp::CVariable CNodeValue::OperatorAssign(const itp::CVariable& other)
{
    m_node = Operand("=", other);
    return itp::CVariable(this, false);
}

itp::CVariable CNodeValue::OperatorInit(const itp::CVariable& other)
{
    return OperatorAssign(other);
}

itp::CVariable CNodeValue::OperatorEqual(const itp::CVariable& other)
{
    return Bool(m_node == Operand("==", other));
}

itp::CVariable CNodeValue::OperatorNotEqual(const itp::CVariable& other)
{
    return Bool(m_node != Operand("!=", other));
}

uint8_t CVoidValue::GetType() const { return kVoid; }

// m_code is the same object as m_body, seen as a CBody. It is null when there is no body or the
// root is of another kind, and Run and HasSlotCode decide by that.
CFunctionValue::CFunctionValue(std::string name, uint8_t returnType,
                               std::vector<itp::CExpression*> paramDecls, itp::CExpression* body,
                               CInterpreterCore& core)
    : m_name(std::move(name)),
      m_returnType(returnType),
      m_paramDecls(std::move(paramDecls)),
      m_body(body),
      m_code(dynamic_cast<CBody*>(body)),
      m_core(core)
{}

// The copy shares the body, the parameter declarations and the core, as only pointers and a
// reference are passed on. A body checked through one copy is therefore checked for the others.
itp::CValueBase* CFunctionValue::Clone() const
{
    return new CFunctionValue(m_name, m_returnType, m_paramDecls, m_body, m_core);
}

uint8_t CFunctionValue::GetType() const { return kFunction; }

// Wraps the arguments for Run and asks for a boxed result.
itp::CVariable CFunctionValue::Invoke(const std::vector<itp::CVariable>& arguments, int32_t begin,
                                      int32_t end)
{
    // Event functions and table entries take few arguments: those are
    // passed on the stack.
    constexpr std::size_t kOnStack = 4;
    SArgument onStack[kOnStack];
    std::vector<SArgument> onHeap;
    SArguments bound{onStack, arguments.size()};
    // Up to 4 arguments use the array, 5 or more the vector. The vector gets its final size before
    // its address is taken, since a later resize could move the data `bound` points at.
    if (arguments.size() > kOnStack) {
        onHeap.resize(arguments.size());
        bound.data = onHeap.data();
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) bound[i].variable = arguments[i];
    // Dereferencing is sound because no place for a number or text is passed: Run comes back empty
    // only when it has filled one.
    return *Run(bound, begin, end, nullptr, nullptr);
}

// The quick way out after a body that placed its result directly: true when the caller asked for
// just that kind. A direct result nobody gave a place for is left to Result, which boxes it.
bool CFunctionValue::PlacedResult(SRun& run, SNum* number, const std::string* text) const
{
    if (!run.direct) return false;
    if (number != nullptr && IsNum(m_returnType)) {
        *number = run.number;
        return true;
    }
    return text != nullptr && m_returnType == kStr;  // the text is in place already
}

template <typename Body>
std::optional<itp::CVariable> CFunctionValue::Call(int32_t begin, int32_t end, SNum* number,
                                                   std::string* text, Body&& body)
{
    // The guard comes first and lasts until this function is left, by return or by exception, so
    // the call depth read below is taken while it is in force.
    CCallGuard guard(m_core, begin, end);
    m_core.CountPass(begin, end);
    std::string own;
    SRun run(&m_core.GetClassScope(), &m_core, m_core.GetCallDepth());
    // A text function writes straight into the caller's string when there is one, which spares a
    // copy. Otherwise it writes into `own`, which must live until Result has moved the text out.
    run.text = m_returnType == kStr && text != nullptr ? text : &own;
    run.resultType = m_returnType;
    try {
        body(run);
    } catch (itp::CICppError& error) {
        // The positions are the body's: the run's catcher can only place
        // them with the function's name.
        error.SetFunction(m_name);
        // Rethrows the same exception object, so its concrete type and the name just set are both
        // kept.
        throw;
    }
    // An empty optional tells the caller that the result is in `*number` or `*text`.
    if (PlacedResult(run, number, text)) return std::nullopt;
    return Result(run, own, begin, number, text);
}

std::optional<itp::CVariable> CFunctionValue::Run(SArguments arguments, int32_t begin, int32_t end,
                                                  SNum* number, std::string* text)
{
    return Call(begin, end, number, text, [&](SRun& run) {
        // The body is checked on demand before it runs, so a function that is not called costs no
        // check here.
        if (m_code != nullptr) {
            // The body runs in a frame of slots, its parameters first.
            if (!m_code->IsCheckedAsFunction())
                m_code->CheckAsFunction(m_paramDecls, m_returnType, &m_core.GetClassScope());
            m_code->RunFunction(run, arguments, m_paramDecls);
        } else {
            // Another kind of root, or no body: the parameters are members of
            // a scope of the call's own.
            std::vector<itp::CVariable> values;
            values.reserve(arguments.size());
            // This path needs boxed arguments: each one must carry a variable, as Invoke provides.
            for (SArgument& argument : arguments) values.push_back(*argument.variable);
            itp::CScopeLocal local(&m_core.GetClassScope());
            BindParameters(&local, m_paramDecls, values);
            // The value goes to run.result rather than to a direct place, so Result converts it to
            // the declared type. Without a body run.result is not set and the declared type's
            // default is answered.
            if (m_body != nullptr) run.result = m_body->Eval(&local);
        }
    });
}

// Takes unboxed arguments and has no fallback for another kind of root: m_code is used unchecked,
// so the function must have a CBody.
std::optional<itp::CVariable> CFunctionValue::RunNumbers(const SNum* numbers, int32_t begin,
                                                         int32_t end, SNum* number,
                                                         std::string* text)
{
    return Call(begin, end, number, text, [&](SRun& run) { m_code->RunNumbers(run, numbers); });
}

// True also guarantees that m_code is set, the condition RunNumbers depends on.
bool CFunctionValue::HasSlotCode() const
{
    return m_code != nullptr && m_code->SlotCode() != nullptr;
}

// Runs the `code` it is given, not one looked up in m_code, so the caller has to pass the code
// that belongs to this function.
SNum CFunctionValue::RunSlotCodeNumber(CSlotCode& code, const SNum* numbers, int32_t begin,
                                       int32_t end)
{
    // The guard, the pass count and the function's name on an error are
    // the tree's (Call).
    CCallGuard guard(m_core, begin, end);
    m_core.CountPass(begin, end);
    try {
        return code.Run(m_core, numbers);
    } catch (itp::CICppError& error) {
        error.SetFunction(m_name);
        throw;
    }
}

// The text is delivered through the last argument; the number Run returns has no meaning for the
// caller and is dropped.
void CFunctionValue::RunSlotCodeText(CSlotCode& code, const SNum* numbers, int32_t begin,
                                     int32_t end, std::string& text)
{
    CCallGuard guard(m_core, begin, end);
    m_core.CountPass(begin, end);
    try {
        (void)code.Run(m_core, numbers, &text);
    } catch (itp::CICppError& error) {
        error.SetFunction(m_name);
        throw;
    }
}

// Differs from RunSlotCodeNumber in that the caller supplies the frame the code works in.
SNum CFunctionValue::RunSlotCodeInFrame(CSlotCode& code, SNum* frame, int32_t begin, int32_t end)
{
    CCallGuard guard(m_core, begin, end);
    m_core.CountPass(begin, end);
    try {
        return code.RunInFrame(m_core, frame);
    } catch (itp::CICppError& error) {
        error.SetFunction(m_name);
        throw;
    }
}

std::optional<itp::CVariable> CFunctionValue::RunSlotCode(CSlotCode& code, const SNum* numbers,
                                                          int32_t begin, int32_t end, SNum* number)
{
    // The result is handed back as Result hands back a number that a
    // `return` placed.
    const SNum result = RunSlotCodeNumber(code, numbers, begin, end);
    // Comes before the look at `number`: for a return type that is no number, a void variable is
    // answered and `*number` stays unwritten even if it was passed. Callers must test the optional
    // before reading the number.
    if (!IsNum(m_returnType)) return m_core.GetVoid();
    if (number != nullptr) {
        *number = result;
        return std::nullopt;
    }
    return itp::CVariable(new CNumValue(result), false);
}

// Turns the state of a finished run into the declared type, trying in turn a void function, a
// directly placed value, no value at all, and a boxed value to convert. An empty optional is
// returned only after `*number` or `*text` holds the result.
std::optional<itp::CVariable> CFunctionValue::Result(SRun& run, std::string& own, int32_t begin,
                                                     SNum* number, std::string* text) const
{
    const bool numeric = IsNum(m_returnType);
    // Whatever the body may have left in `run` is ignored for these types.
    if (m_returnType == kVoid || m_returnType == kUndefined) return m_core.GetVoid();
    if (run.direct) {
        if (numeric && number != nullptr) {
            *number = run.number;
            return std::nullopt;
        }
        if (numeric) return itp::CVariable(new CNumValue(run.number), false);
        // Nothing to copy: Call pointed run.text at this same string before the body ran.
        if (text != nullptr) return std::nullopt;
        return itp::CVariable(new CStrValue(std::move(own)), false);
    }
    // No value returned: the declared type's default.
    if (!run.result || run.result->GetValType() == kVoid) {
        // A function declared with a number type that ends without a value gives 0 of that type.
        if (numeric && number != nullptr) {
            *number = MakeInt(0, m_returnType);
            return std::nullopt;
        }
        if (m_returnType == kStr && text != nullptr) {
            // The caller's string may still hold earlier text, which would otherwise pass for the
            // result.
            text->clear();
            return std::nullopt;
        }
        return itp::CVariable(MakeDefaultValue(m_returnType), false);
    }
    if (numeric && number != nullptr) {
        *number = ConvertedNumber(*run.result, m_returnType, begin);
        return std::nullopt;
    }
    // For a text function this is a new CStrValue of its own, so its text can be moved out below
    // without emptying the variable the body returned.
    itp::CVariable converted = MakeConvertedCopy(*run.result, m_returnType, begin);
    if (m_returnType == kStr && text != nullptr) {
        *text = std::move(static_cast<CStrValue*>(converted.GetValue())->m_text);
        return std::nullopt;
    }
    return converted;
}

// The engine's way in. The scope is ignored because the body runs under the core's class scope,
// and errors of the call itself carry position 0, as none is given.
itp::CVariable CFunctionValue::Call(itp::CScopeBase*, std::vector<itp::CVariable>& arguments)
{
    return Invoke(arguments, 0, 0);
}

// Returns a new object that the caller must take over, as the callers here do by wrapping it in a
// CVariable. The order of the tests does not matter so long as the type groups are disjoint; a
// type none of them claims becomes a CTypeValue.
itp::CValueBase* MakeDefaultValue(uint8_t type)
{
    if (IsNum(type)) return new CNumValue(MakeInt(0, type));
    if (type == kStr) return new CStrValue();
    if (type == kVoid) return new CVoidValue();
    if (type == kNode) return new CNodeValue();
    if (IsVector(type)) return new CVectorValue(type);
    if (IsMap(type)) return new CMapValue(type);
    if (IsCursor(type)) return new CCursorValue(type);
    if (IsTable(type)) return new CTableValue(type);
    if (type == kFormat) return new CFormatValue();
    if (type == kDNode) return new CDNodeValue();
    return new CTypeValue(type);
}

SNum ConvertedNumber(const itp::CVariable& source, uint8_t type, int32_t position)
{
    // Between numbers every kind converts; only others need the question.
    const uint8_t from = source.GetValType();
    if (!IsNum(from) && !itp::IsConvertible(from, type))
        RaiseError(kCannotConvert, position, position, itp::TypeName(from), itp::TypeName(type));
    return NumberOf(source, type, position);
}

// Raises before anything is built if the types do not fit. Numbers and texts become new objects of
// the target type, so changing the copy leaves the source alone. Function values and tables are
// not among the copied kinds and come back as the source itself.
itp::CVariable MakeConvertedCopy(const itp::CVariable& source, uint8_t type, int32_t position)
{
    const uint8_t from = source.GetValType();
    if (!itp::IsConvertible(from, type))
        RaiseError(kCannotConvert, position, position, itp::TypeName(from), itp::TypeName(type));
    if (IsNum(type)) return itp::CVariable(new CNumValue(NumberOf(source, type, position)), false);
    if (type == kStr) return itp::CVariable(new CStrValue(source.AsString()), false);
    if (type == kNode) {
        auto* node = dynamic_cast<CNodeValue*>(source.GetValue());
        // Needed although IsConvertible agreed: the value has to be a CNodeValue for its m_node to
        // be read.
        if (node == nullptr)
            RaiseError(kCannotConvert, position, position, itp::TypeName(from),
                       itp::TypeName(type));
        return itp::CVariable(new CNodeValue(node->m_node), false);  // a second handle
    }
    // Clone keeps the source's own kind, so nothing is converted to `type` here; the earlier test
    // is what ties the two types together.
    if (IsContainer(type) || IsCursor(type) || type == kFormat || type == kDNode)
        return itp::CVariable(source.GetValue()->Clone(), false);
    return source;  // kinds without copies of their own are shared
}

}  // namespace ival

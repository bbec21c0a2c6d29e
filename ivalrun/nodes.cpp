/*
 * Checks and runs the syntax tree of script code. Checking comes first: a node checks its
 * children, resolves names, picks operators and methods, and stores types, slots and table entries
 * in itself. The run relies on these stored choices and asks a node for its result in the form the
 * user needs: a bare number, a text, a tree node, a boxed variable or a place to change.
 * Statements answer with a flow value that blocks and loops pass upwards. A run shares one frame
 * of local slots, the scope chain and the core, which holds the parse state and the buffered
 * output.
 */
#include "ivalrun/nodes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "interpreter/cpp_helper.h"
#include "interpreter/exprprodabs.h"
#include "interpreter/itp_pstateplugin.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "ivalrun/classscope.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/dnodevalue.h"
#include "ivalrun/errors.h"
#include "ivalrun/files.h"
#include "ivalrun/format.h"
#include "ivalrun/signature.h"
#include "ivalrun/slotcode.h"
#include "ivalrun/statemethods.h"
#include "ivalrun/tables.h"
#include "ivalrun/values.h"
#include "ivalrun/valuemethods.h"
#include "runtime/pstateabs.h"

// The node kinds' checks and evaluation; the pipeline is described in syntax.h.

namespace ival {
namespace {

// Sizes and positions are unsigned 32-bit numbers in scripts, while std::string::npos is as wide
// as size_t. CMethodCall::Num therefore maps a failed search to this value by hand, and a script
// sees 4294967295 on 64-bit builds too.
constexpr uint32_t kNotFound = 0xFFFFFFFFu;  // what find answers for "not found" (32-bit npos)

std::string TypeText(uint8_t type) { return itp::TypeName(type); }

// Names both operand types and covers the whole operation rather than one operand, since it is the
// pair that does not fit.
[[noreturn]] void RaiseOperands(const char* op, uint8_t left, uint8_t right, const CNode& node)
{
    RaiseError(kOperatorOnOperands, node.Begin(), node.End(), op, TypeText(left), TypeText(right));
}

[[noreturn]] void RaiseOnValue(const char* operation, uint8_t type, const CNode& node)
{
    RaiseError(kOperatorOnValue, node.Begin(), node.End(), operation, TypeText(type));
}

// Compares static types and converts nothing; the conversion happens at run time where the value
// is read. The error is placed at the source expression, so it points at the argument, condition
// or initial value in question.
void RequireConvertible(const CNode& from, uint8_t to)
{
    if (!itp::IsConvertible(from.GetType(), to))
        RaiseError(kCannotConvert, from.Begin(), from.End(), TypeText(from.GetType()),
                   TypeText(to));
}

// Reads a number of static type `type` from a value of the scope chain.
SNum ReadNumber(itp::CValueBase* value, uint8_t type, const CNode& node)
{
    // The type seen at check time and the value met at run time can differ, because the scope
    // chain of a run may hold another variable of the same name. Without this test the cast below
    // could read an object of another class.
    if (value->GetType() != type)
        RaiseError(kCannotConvert, node.Begin(), node.End(), TypeText(value->GetType()),
                   TypeText(type));
    // Once the types agree, a number that is not a bool is taken to be a CNumValue, so this cast
    // is not tested further.
    if (type != kBool) return static_cast<CNumValue*>(value)->m_num;
    // A bool may also be one of the engine's own constants. CNumValue is
    // final: its exact type is the cheaper question than a dynamic_cast.
    if (typeid(*value) == typeid(CNumValue)) return static_cast<CNumValue*>(value)->m_num;
    // An engine constant is no CNumValue and has no m_num to read, so it is asked for its truth
    // value through the base class.
    return MakeBool(value->AsBoolean());
}

// Checks an lvalue that code is about to change.
void CheckChangeable(CNode& target, CCheck& check)
{
    // The order decides which error a script sees: an expression without a place is refused before
    // constness is asked. A change to something that is not local marks the code as having a side
    // effect, which keeps it out of look-aheads; a change to a local variable does not.
    if (!target.IsLValue()) RaiseError(kReferenceRequired, target.Begin(), target.End(), "", "");
    if (target.IsConstLValue())
        RaiseError(kAssignToConst, target.Begin(), target.End(), target.LValueName(), "");
    if (!target.IsLocalLValue()) check.MarkSideEffect();
    // Tells the check that a place of this name is taken, so that a parameter is not held as a
    // bare number. CName::Ref raises an error for a name that is held so.
    if (const auto* name = NodeCast<const CName>(&target)) name->MarkPlaced(check);
}

// Kinds whose values live on the heap and are assigned as a whole.
bool IsHeapKind(uint8_t type)
{
    // CAssign copies these kinds through OperatorAssign and CDecl boxes a copy of them, while
    // numbers, texts and nodes have paths of their own.
    return IsContainer(type) || IsCursor(type) || type == kFormat || type == kDNode;
}

// The slot of `held` for the current call depth.
itp::CVariable& HeldAt(std::vector<itp::CVariable>& held, SRun& run)
{
    // One slot per call depth, added on demand: depth 0 uses slot 0, and a first call at depth 3
    // grows the list to 4 entries. A script function that calls itself meets the same syntax node
    // again, and a common slot would mix the object of the inner call with that of the outer one.
    // The reference returned lasts until the vector grows again.
    const auto depth = static_cast<std::size_t>(run.depth);
    if (held.size() <= depth) held.resize(depth + 1);
    return held[depth];
}

// The number, text or node a variable of a known static type holds.
SNum NumOfVariable(const itp::CVariable& variable, uint8_t type)
{
    // The variable must hold a CNumValue; the cast does not test it. Its kind may still differ
    // from `type`, hence the conversion.
    return Convert(static_cast<CNumValue*>(variable.GetValue())->m_num, type);
}

// Evaluates a node for its effect only, without boxing numbers or texts.
void Discard(CNode& node, SRun& run) { node.Run(run); }

// Goes through the script's int but comes back in 64 bits, so -1 stays -1. Callers either test the
// sign or cast to size_t, where -1 becomes the largest value.
int64_t Position(CNode& node, SRun& run) { return Convert(node.Num(run), kInt).i; }

// The last token's text: the input between its begin and end, which is what
// the state's `str` copies.
std::string_view TokenView(morva::CMV_ParseStateAbs<char>& state)
{
    // An empty or reversed range gives an empty view, so the difference below cannot be negative.
    // The view points into the parsed input and holds no longer than that input does.
    const char* begin = state.LastBegin();
    const char* end = state.LastEnd();
    if (begin >= end) return {};
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

// ---- literals and names ---------------------------------------------------------

CLiteral::CLiteral(int32_t begin, int32_t end, SNum number) : CNode(begin, end), m_num(number)
{
    // The literal's own kind is its static type, so it is known before a check runs.
    m_type = number.type;
}

CLiteral::CLiteral(int32_t begin, int32_t end, std::string text)
    : CNode(begin, end), m_num(MakeInt(0, kInt)), m_text(std::move(text))
{
    m_type = kStr;
}

// The bucket is computed once here, so that the lookups in Ref need not derive it from the name
// again. It reads m_name, not the parameter, which has been moved from by then; m_name must
// therefore be initialised before m_bucket.
CName::CName(int32_t begin, int32_t end, std::string name, int32_t nameId)
    : CNode(begin, end),
      m_name(std::move(name)),
      m_nameId(nameId),
      m_bucket(itp::CScopeBase::NameBucket(m_name))
{}

// Resolves the name in a fixed order: a local of the code, then the built-in names xState, indent
// and endl, then the scope chain, and last npos. A local can therefore hide a built-in name. A
// scope variable called indent cannot, but one called npos can. The outcome stays in m_kind and
// the flags, which the run methods read instead of repeating this search.
void CName::Check(CCheck& check)
{
    // A node can be checked more than once, as CPendingAssign::Eval does before it stores, so what
    // an earlier check set is cleared first.
    m_isConst = false;
    m_isMember = false;
    m_shared = false;
    m_unboxed = false;
    m_element = false;
    // The declaration supplies type, constness and storage. The storage flags choose the path at
    // run time: an unshared slot is read by plain casts, and an unboxed one is read from
    // run.numbers, with no variable behind it.
    if (const SLocal* local = check.Find(m_nameId)) {
        m_kind = ENameKind::Slot;
        m_slot = local->slot;
        m_type = local->type;
        m_isConst = local->isConst;
        m_shared = local->shared;
        m_unboxed = local->unboxed;
        return;
    }
    if (m_name == "xState") {
        m_kind = ENameKind::State;
        m_type = kState;
        return;
    }
    if (m_name == "indent") {
        m_kind = ENameKind::Indent;
        m_type = kStr;
        return;
    }
    if (m_name == "endl") {
        m_kind = ENameKind::Endl;
        m_type = kStream;
        return;
    }
    const itp::CVariable* variable = check.scope->LookupRef(m_name);
    if (variable == nullptr && m_name == "npos") {
        m_kind = ENameKind::Npos;
        m_type = kNode;
        return;
    }
    if (variable == nullptr) RaiseError(kUnknownVariable, m_begin, m_end, m_name, "");
    // An element variable of the project: the oracle is told of its use.
    const bool elementVariable = check.core.GetClassScope().LookupRef(m_name) == variable;
    // Names found elsewhere in the chain are not reported. The pointer comparison above tells the
    // element itself from a nearer variable that merely has the same name.
    CItp_PStatePlugin* oracle = check.core.GetOracle();
    if (oracle != nullptr && elementVariable) oracle->AddVarUsedByItp(m_name);
    // A parameter or a local variable of the production around the code: a
    // look-ahead runs without them, so the code cannot serve one.
    if (!elementVariable) check.MarkSideEffect();
    // No pointer to the variable is kept, because a run may meet another one. Ref looks the name
    // up again, and ReadNumber and NumPlace compare what they find with the type stored here.
    m_kind = ENameKind::Outer;
    m_type = variable->GetValType();
    m_isConst = variable->GetIsConst();
    m_isMember = variable->GetIsMember();
    m_element = elementVariable;
}

// Gives the variable itself, for callers that change it or copy its handle. A local is indexed in
// the frame, an element goes through a binding, and another outer name is searched for. xState,
// indent, endl and npos have no variable and raise an error, so Value, Str and NodeOf deal with
// those they can read before they come here.
itp::CVariable* CName::Ref(SRun& run)
{
    if (m_kind == ENameKind::Slot && !m_unboxed) return &run.frame[m_slot];
    // The check holds a parameter as a number only where no place of it is taken.
    if (m_unboxed) RaiseError(kUnknownInterpreterError, m_begin, m_end, "", "", m_name);
    if (m_kind != ENameKind::Outer) RaiseError(kReferenceRequired, m_begin, m_end, "", "");
    // The run's chain may differ from the check's (a production called
    // without parameters runs in its caller's scopes): a binding serves
    // only while no scope below the class scope can hold the name.
    itp::CVariable* variable =
        m_element ? run.core->GetClassScope().Bound(run.scope, m_name, m_bucket, m_binding)
                  : nullptr;
    // Null from the binding does not mean that the name is missing, just that the binding does not
    // serve here. The full lookup below decides whether the name exists.
    if (variable != nullptr) return variable;
    variable = run.scope->LookupRef(m_name);
    if (variable == nullptr) RaiseError(kUnknownVariable, m_begin, m_end, m_name, "");
    return variable;
}

// The boxed form of reading a name. A local or outer name yields its handle, and xState, indent
// and npos yield a value fetched or made for them. `endl` can be an item of an output statement,
// which writes a line feed without evaluating it, but it has no value of its own and raises an
// error here.
itp::CVariable CName::Value(SRun& run)
{
    switch (m_kind) {
    case ENameKind::State:
        return run.core->GetClassScope().GetState();
    case ENameKind::Indent:
        return run.core->GetClassScope().GetIndent();
    case ENameKind::Endl:
        RaiseError(kCannotWriteToOut, m_begin, m_end, "endl", "");
    case ENameKind::Npos:
        return itp::CVariable(new CNodeValue(ScriptNode::npos), true);
    default:
        if (m_unboxed) {
            // The value a handle on the parameter's slot would show.
            itp::CVariable value(new CNumValue(run.numbers[m_slot]), m_isConst);
            value.SetIsMember(true);
            return value;
        }
        return *Ref(run);
    }
}

// Takes the cheapest way the check allowed. An unboxed parameter comes from the number list, and
// an unshared slot is read by a plain cast, since its value keeps the declared type. The rest goes
// through ReadNumber, which tests the type again because the value may come from another holder or
// another scope chain.
SNum CName::Num(SRun& run)
{
    if (m_unboxed) return run.numbers[m_slot];
    if (m_kind == ENameKind::Slot && !m_shared)
        return static_cast<CNumValue*>(run.frame[m_slot].GetValue())->m_num;
    return ReadNumber(Ref(run)->GetValue(), m_type, *this);
}

// Refers to the variable's own text where there is one, so the result shows later changes to that
// variable. The indent text is copied into the scratch buffer, which gives the returned reference
// something that outlives this call.
const std::string& CName::Str(SRun& run)
{
    if (m_kind == ENameKind::Slot && !m_shared)
        return static_cast<CStrValue*>(run.frame[m_slot].GetValue())->m_text;
    if (m_kind == ENameKind::Indent) {
        std::string& buffer = Scratch(run);
        buffer = run.core->GetClassScope().IndentText();
        return buffer;
    }
    itp::CValueBase* value = Ref(run)->GetValue();
    if (value->GetType() != kStr)
        RaiseError(kCannotConvert, m_begin, m_end, TypeText(value->GetType()), TypeText(kStr));
    return static_cast<CStrValue*>(value)->m_text;
}

ScriptNode CName::NodeOf(SRun& run)
{
    if (m_kind == ENameKind::Npos) return ScriptNode::npos;
    return NodePlace(run)->m_node;
}

// Gives the place of the handle, so a change through it reaches the variable. For npos Ref has
// already raised an error by the time a cast is tried. An unshared slot skips the dynamic_cast, as
// the check has settled its type.
CNodeValue* CName::NodePlace(SRun& run)
{
    itp::CValueBase* value = Ref(run)->GetValue();
    if (m_kind == ENameKind::Slot && !m_shared) return static_cast<CNodeValue*>(value);
    auto* node = dynamic_cast<CNodeValue*>(value);
    if (node == nullptr)
        RaiseError(kCannotConvert, m_begin, m_end, TypeText(value->GetType()), TypeText(kNode));
    return node;
}

// An outer name must match in type and in exact class. A bool can be an engine constant that is no
// CNumValue, and storing into it is refused as an assignment to a constant.
CNumValue* CName::NumPlace(SRun& run)
{
    itp::CValueBase* value = Ref(run)->GetValue();
    if (m_kind == ENameKind::Slot && !m_shared) return static_cast<CNumValue*>(value);
    // CNumValue is final: asking its exact type is the cheaper dynamic_cast
    // (an element is assigned in many actions).
    if (value->GetType() != m_type || typeid(*value) != typeid(CNumValue))
        RaiseError(kAssignToConst, m_begin, m_end, m_name, "");
    return static_cast<CNumValue*>(value);
}

CStrValue* CName::StrPlace(SRun& run)
{
    itp::CValueBase* value = Ref(run)->GetValue();
    if (value->GetType() != kStr) RaiseError(kAssignToConst, m_begin, m_end, m_name, "");
    return static_cast<CStrValue*>(value);
}

// ---- operators -------------------------------------------------------------------

const char* OpText(EOp op)
{
    // Indexed by the enumerator's value, so the texts must stand in the order of EOp, with LogOr
    // last. The assertion catches a changed number of operators but not a changed order.
    static const char* const kTexts[] = {"+",  "-",  "*",  "/", "%", "&",  "|",  "^",  "<<",
                                         ">>", "==", "!=", "<", ">", "<=", ">=", "&&", "||"};
    static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == static_cast<int>(EOp::LogOr) + 1,
                  "one text per operator");
    return kTexts[static_cast<int>(op)];
}

// Returns the type of the result, or 0 when the operator does not take these operands; *kind is
// then left unset. *kind is what the operands are brought to before computing. For comparisons the
// two differ: int < double is computed in the common kind of both and yields a bool.
uint8_t ResultType(EOp op, uint8_t left, uint8_t right, uint8_t* kind)
{
    const bool numbers = IsNum(left) && IsNum(right);
    const bool integers = IsIntegral(left) && IsIntegral(right);
    switch (op) {
    case EOp::Add:
        // str + char joins, but char + str is refused: it falls to the number rule below, where a
        // str is no number.
        if (left == kStr && (right == kStr || right == kChar)) return *kind = kStr;
        [[fallthrough]];
    case EOp::Sub:
    case EOp::Mul:
    case EOp::Div:
        if (!numbers) return 0;
        return *kind = CommonKind(left, right);
    case EOp::Mod:
        // f % x feeds a format
        if (left == kFormat && (IsNum(right) || right == kStr || right == kFormat))
            return *kind = kFormat;
        [[fallthrough]];
    case EOp::BitAnd:
    case EOp::BitOr:
    case EOp::BitXor:
        if (!integers) return 0;
        return *kind = CommonKind(left, right);
    case EOp::Shl:
    case EOp::Shr:
        if (!integers) return 0;
        // The kind comes from the left operand alone, as in C++; the kind of the shift count has
        // no influence.
        return *kind = PromotedKind(left);
    case EOp::Eq:
    case EOp::Ne:
    case EOp::Lt:
    case EOp::Gt:
    case EOp::Le:
    case EOp::Ge:
        if (left == kNode && right == kNode && (op == EOp::Eq || op == EOp::Ne)) {
            *kind = kNode;  // the same node, not equal labels
            return kBool;
        }
        if (left == kDNode && right == kDNode && (op == EOp::Eq || op == EOp::Ne)) {
            *kind = kDNode;  // the same node of the document
            return kBool;
        }
        if (IsCursor(left) && left == right && (op == EOp::Eq || op == EOp::Ne)) {
            *kind = left;  // the same position of the same container
            return kBool;
        }
        if (left == kStr && right == kStr) {
            *kind = kStr;
            return kBool;
        }
        // What none of the pairs above took must be two numbers. Ordering two nodes with < ends
        // here with 0, and so does comparing a str with a number.
        if (!numbers) return 0;
        *kind = CommonKind(left, right);
        return kBool;
    case EOp::LogAnd:
    case EOp::LogOr:
        if (!numbers) return 0;
        *kind = kBool;
        return kBool;
    }
    return 0;
}

namespace {

// Serves doubles, 64-bit integers and the sign of a text comparison set against 0. The operator
// must be one of the six comparisons, as another one would land in the default case and count as
// >=. With a NaN on either side != is true and the other five are false.
template <typename T>
SNum Compare(EOp op, T a, T b)
{
    switch (op) {
    case EOp::Eq:
        return MakeBool(a == b);
    case EOp::Ne:
        return MakeBool(a != b);
    case EOp::Lt:
        return MakeBool(a < b);
    case EOp::Gt:
        return MakeBool(a > b);
    case EOp::Le:
        return MakeBool(a <= b);
    default:
        return MakeBool(a >= b);
    }
}

}  // namespace

// Operands, then kind, then the place, as every operation reads.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
SNum Compute(EOp op, SNum a, SNum b, uint8_t kind, int32_t begin, int32_t end)
{
    // Floating kinds are computed in double, and MakeFloating is given the kind to store the
    // result in. ResultType wants integers for %, the bit operators and the shifts, and uses bool
    // as the kind of && and ||, so what is left for the default case is the comparisons.
    if (IsFloating(kind)) {
        const double x = AsDouble(a);
        const double y = AsDouble(b);
        switch (op) {
        case EOp::Add:
            return MakeFloating(x + y, kind);
        case EOp::Sub:
            return MakeFloating(x - y, kind);
        case EOp::Mul:
            return MakeFloating(x * y, kind);
        case EOp::Div:
            // A zero divisor is a script error for floating numbers too, rather than an infinity
            // or a NaN. -0.0 compares equal to 0.0 and is refused as well.
            if (y == 0.0) RaiseError(kDivisionByZero, begin, end, "", "");
            return MakeFloating(x / y, kind);
        default:
            return Compare(op, x, y);
        }
    }
    // Integers are computed in 64 bits and MakeInt brings the result to its kind. Adding,
    // subtracting and multiplying use the unsigned copies, where overflow wraps instead of being
    // undefined. For the ints 2147483647 and 1 the sum here is 2147483648, which MakeInt then has
    // to fit.
    const int64_t x = Convert(a, kind).i;
    const int64_t y = Convert(b, kind).i;
    const auto ux = static_cast<uint64_t>(x);
    const auto uy = static_cast<uint64_t>(y);
    constexpr int kShiftMask = 31;  // shifts count modulo the 32 bits of the kinds
    switch (op) {
    case EOp::Add:
        return MakeInt(static_cast<int64_t>(ux + uy), kind);
    case EOp::Sub:
        return MakeInt(static_cast<int64_t>(ux - uy), kind);
    case EOp::Mul:
        return MakeInt(static_cast<int64_t>(ux * uy), kind);
    case EOp::Div:
        // Integer division by zero is undefined in C++, so the test has to come first. With 64-bit
        // operands -2147483648 / -1 has the representable quotient 2147483648. Division rounds
        // toward zero: -7 / 2 is -3 and -7 % 2 is -1.
        if (y == 0) RaiseError(kDivisionByZero, begin, end, "", "");
        return MakeInt(x / y, kind);
    case EOp::Mod:
        if (y == 0) RaiseError(kDivisionByZero, begin, end, "", "");
        return MakeInt(x % y, kind);
    case EOp::BitAnd:
        return MakeInt(x & y, kind);
    case EOp::BitOr:
        return MakeInt(x | y, kind);
    case EOp::BitXor:
        return MakeInt(x ^ y, kind);
    case EOp::Shl:
        // 1 << 33 shifts by 33 & 31 = 1 and gives 2; a count of -1 shifts by 31. The left shift
        // works on the unsigned copy, while the right shift uses the signed number and so keeps
        // its sign: -8 >> 1 is -4.
        return MakeInt(static_cast<int64_t>(ux << (y & kShiftMask)), kind);
    case EOp::Shr:
        return MakeInt(x >> (y & kShiftMask), kind);
    case EOp::LogAnd:
        // Both operands have been evaluated by now, so these two cases cannot short-circuit.
        // CBinary::Num answers && and || itself before it would get here.
        return MakeBool(x != 0 && y != 0);
    case EOp::LogOr:
        return MakeBool(x != 0 || y != 0);
    default:
        return Compare(op, x, y);
    }
}

// Turns a tree that is nested too deeply into a script error while there is still stack left to
// raise it. The error is placed at the node that was being entered when the reserve was reached.
void CNode::RaiseIfStackLow() const
{
    if (utl::StackBytesLeft() < kTreeHeight.stackReserve)
        RaiseLimitText(utl::StackLimitText(kTreeHeight.what), m_begin, m_end);
}

CBinary::CBinary(int32_t begin, int32_t end, EOp op, NodePtr left, NodePtr right)
    : CNode(begin, end), m_op(op), m_left(std::move(left)), m_right(std::move(right))
{}

// ResultType needs the operand types, so both operands are checked before it is asked. A format on
// the left of % needs more care because feeding changes it: a constant one is refused, and a
// variable that is not local counts as a side effect. A temporary format is neither and may be
// fed.
void CBinary::Check(CCheck& check)
{
    GuardStack();
    m_left->Check(check);
    m_right->Check(check);
    m_type = ResultType(m_op, m_left->GetType(), m_right->GetType(), &m_kind);
    if (m_type == 0) RaiseOperands(OpText(m_op), m_left->GetType(), m_right->GetType(), *this);
    if (m_kind == kFormat && m_left->IsConstLValue())
        RaiseError(kOperatorOnConst, m_begin, m_end, "%", TypeText(kFormat));
    if (m_kind == kFormat && m_left->IsLValue() && !m_left->IsLocalLValue()) check.MarkSideEffect();
}

SNum CBinary::Num(SRun& run)
{
    GuardStack();
    // The right operand runs just when the left one has not decided the result. In `i < n && v[i]
    // > 0` the element is not touched once i has reached n.
    if (m_op == EOp::LogAnd) return MakeBool(AsBool(m_left->Num(run)) && AsBool(m_right->Num(run)));
    if (m_op == EOp::LogOr) return MakeBool(AsBool(m_left->Num(run)) || AsBool(m_right->Num(run)));
    if (m_kind == kNode) {
        const bool same = m_left->NodeOf(run) == m_right->NodeOf(run);
        return MakeBool(m_op == EOp::Eq ? same : !same);
    }
    if (m_kind == kDNode) {
        // The two variables keep the values alive until they have been compared, as either operand
        // may yield a temporary.
        const itp::CVariable left = m_left->Value(run);
        const itp::CVariable right = m_right->Value(run);
        const bool same = static_cast<CDNodeValue*>(left.GetValue())
                              ->SameNode(*static_cast<CDNodeValue*>(right.GetValue()));
        return MakeBool(m_op == EOp::Eq ? same : !same);
    }
    if (IsCursor(m_kind)) {
        const itp::CVariable left = m_left->Value(run);
        const itp::CVariable right = m_right->Value(run);
        const bool same =
            static_cast<CCursorValue*>(left.GetValue())
                ->Equals(*static_cast<CCursorValue*>(right.GetValue()), m_begin, m_end);
        return MakeBool(m_op == EOp::Eq ? same : !same);
    }
    if (m_kind == kStr) {
        const std::string& a = m_left->Str(run);
        const std::string& b = m_right->Str(run);
        // compare yields a negative number, zero or a positive one, and the operator is applied to
        // that number and 0. For "ab" < "b" it is negative, so the result is true. Texts are
        // ordered by byte value, and a text comes before a longer one that begins with it.
        return Compare(m_op, a.compare(b), 0);
    }
    // Two statements fix the order, left before right. As arguments of a single call the compiler
    // could evaluate them in either order.
    const SNum a = m_left->Num(run);
    const SNum b = m_right->Num(run);
    return Compute(m_op, a, b, m_kind, m_begin, m_end);
}

// `f % x` changes f itself (a named format is fed in place) and yields it.
itp::CVariable CBinary::Value(SRun& run)
{
    GuardStack();
    if (m_kind != kFormat) return CNode::Value(run);
    // The handle taken here is also the one returned, so f % 1 % 2 feeds one format twice: the
    // inner node feeds f and yields it, and the outer node feeds what it got.
    itp::CVariable format = m_left->Value(run);
    auto& target = *static_cast<CFormatValue*>(format.GetValue());
    const uint8_t type = m_right->GetType();
    if (IsNum(type)) {
        target.Feed(Convert(m_right->Num(run), type), m_begin, m_end);
    } else if (type == kStr) {
        target.Feed(m_right->Str(run), m_begin, m_end);
    } else {
        // A format on the right is rendered to text first. An error of that rendering is placed at
        // the operand, while an error of feeding the result is placed at the whole operation.
        const itp::CVariable inner = m_right->Value(run);
        target.Feed(
            static_cast<CFormatValue*>(inner.GetValue())->Text(m_right->Begin(), m_right->End()),
            m_begin, m_end);
    }
    return format;
}

// Joins in this node's scratch buffer. The left text is copied there before the right operand
// runs, as that operand may change the variable the left text came from. In a + b + c the inner
// node has a buffer of its own, whose text the outer one copies. The size is tested with the
// present length and the growth before the buffer grows.
const std::string& CBinary::Str(SRun& run)
{
    GuardStack();
    std::string& buffer = Scratch(run);
    buffer = m_left->Str(run);
    if (m_right->GetType() == kChar) {
        const auto c = static_cast<char>(m_right->Num(run).i);
        CheckValueSize(buffer.size(), 1, m_begin, m_end);
        buffer.push_back(c);
    } else {
        const std::string& right = m_right->Str(run);
        CheckValueSize(buffer.size(), right.size(), m_begin, m_end);
        buffer += right;
    }
    return buffer;
}

CUnary::CUnary(int32_t begin, int32_t end, char op, NodePtr operand)
    : CNode(begin, end), m_op(op), m_operand(std::move(operand))
{}

// +, - and ~ yield the promoted kind of the operand, and ! yields a bool. The default case stands
// for ~, which alone asks for an integral operand; the others take floating numbers too.
void CUnary::Check(CCheck& check)
{
    GuardStack();
    m_operand->Check(check);
    const uint8_t type = m_operand->GetType();
    switch (m_op) {
    case '+':
        if (!IsNum(type)) RaiseOnValue(": operator unary +", type, *this);
        m_type = PromotedKind(type);
        break;
    case '-':
        if (!IsNum(type)) RaiseOnValue(": operator unary -", type, *this);
        m_type = PromotedKind(type);
        break;
    case '!':
        if (!IsNum(type)) RaiseOnValue(": operator !", type, *this);
        m_type = kBool;
        break;
    default:
        if (!IsIntegral(type)) RaiseOnValue(": operator ~", type, *this);
        m_type = PromotedKind(type);
        break;
    }
}

SNum CUnary::Num(SRun& run)
{
    GuardStack();
    // The operand is brought to the result type before computing. For ! that type is bool, so the
    // operand keeps its own kind there and AsBool decides.
    const SNum value = Convert(m_operand->Num(run), m_op == '!' ? m_operand->GetType() : m_type);
    switch (m_op) {
    case '+':
        return value;
    case '-':
        // The integer is subtracted from 0 in unsigned arithmetic, which cannot overflow. For 5
        // this gives 2^64 - 5, which is -5 when read as a signed number.
        return IsFloating(m_type)
                   ? MakeFloating(-value.d, m_type)
                   : MakeInt(static_cast<int64_t>(0 - static_cast<uint64_t>(value.i)), m_type);
    case '!':
        return MakeBool(!AsBool(value));
    default:
        return MakeInt(~value.i, m_type);
    }
}

CIncDec::CIncDec(int32_t begin, int32_t end, bool increment, bool prefix, NodePtr target)
    : CNode(begin, end), m_increment(increment), m_prefix(prefix), m_target(std::move(target))
{}

// Takes numbers and cursors, and the target must be a place that code may change. The result keeps
// the target's type, so ++ on a char is a char and not the promoted kind.
void CIncDec::Check(CCheck& check)
{
    GuardStack();
    m_target->Check(check);
    if (!IsNum(m_target->GetType()) && !IsCursor(m_target->GetType()))
        RaiseOnValue(m_prefix ? (m_increment ? "prefix ++" : "prefix -")
                              : (m_increment ? "postfix ++" : "postfix --"),
                     m_target->GetType(), *this);
    CheckChangeable(*m_target, check);
    m_type = m_target->GetType();
}

SNum CIncDec::Num(SRun& run)
{
    GuardStack();
    CNumValue* place = m_target->NumPlace(run);
    const SNum before = place->m_num;
    const SNum one = MakeInt(1, kInt);
    // The step is computed in the common kind with int and then converted back to the target's
    // type. For the char 'a' this computes 97 + 1 = 98 and stores 98 as a char.
    const uint8_t kind = CommonKind(m_type, kInt);
    place->m_num = Convert(
        Compute(m_increment ? EOp::Add : EOp::Sub, before, one, kind, m_begin, m_end), m_type);
    // The prefix form reads the place after the conversion, so it yields what was really stored;
    // the postfix form yields the number from before.
    return m_prefix ? place->m_num : before;
}

itp::CVariable CIncDec::Value(SRun& run)
{
    GuardStack();
    if (!IsCursor(m_type)) return CNode::Value(run);
    itp::CVariable* target = m_target->Ref(run);
    auto* cursor = dynamic_cast<CCursorValue*>(target->GetValue());
    if (cursor == nullptr || cursor->GetType() != m_type)
        RaiseError(kAssignToConst, m_begin, m_end, m_target->LValueName(), "");
    // Prefix steps the cursor and yields a handle on that same cursor. Postfix has to yield the
    // old position, so it clones the cursor before stepping and returns the clone.
    if (m_prefix) {
        cursor->Step(m_increment, m_begin, m_end);
        return *target;
    }
    itp::CVariable before(cursor->Clone(), false);
    cursor->Step(m_increment, m_begin, m_end);
    return before;
}

// A null `op` means a plain `=`. m_op then holds Add as a filler and has a meaning just while
// m_compound is set.
CAssign::CAssign(int32_t begin, int32_t end, const EOp* op, NodePtr target, NodePtr value)
    : CNode(begin, end),
      m_compound(op != nullptr),
      m_op(op != nullptr ? *op : EOp::Add),
      m_target(std::move(target)),
      m_value(std::move(value))
{}

void CAssign::Check(CCheck& check)
{
    GuardStack();
    m_target->Check(check);
    m_value->Check(check);
    // s[i] = c gets an error of its own here. CheckChangeable below would merely say that a
    // reference is required.
    if (auto* subscript = NodeCast<CSubscript>(m_target.get());
        subscript != nullptr && subscript->IsStrSubscript())
        RaiseError(kUseReplace, m_target->Begin(), m_target->End(), "", "");
    CheckChangeable(*m_target, check);
    const uint8_t target = m_target->GetType();
    const uint8_t value = m_value->GetType();
    // Nodes and heap kinds can be assigned as a whole, by a plain `=` alone; numbers and texts
    // take compound forms as well.
    const bool whole = (target == kNode || IsHeapKind(target)) && !m_compound;
    if (!IsNum(target) && target != kStr && !whole) {
        const std::string op = m_compound ? std::string(OpText(m_op)) + "=" : "=";
        RaiseOperands(op.c_str(), target, value, *this);
    }
    // A str target takes += and no other compound form. For numbers the result must convert back
    // to the target: i += 1.5 is computed in the common kind of int and double and then converted
    // to int.
    if (m_compound) {
        const uint8_t result = ResultType(m_op, target, value, &m_kind);
        if (result == 0 || (target == kStr && m_op != EOp::Add)) {
            const std::string op = std::string(OpText(m_op)) + "=";
            RaiseOperands(op.c_str(), target, value, *this);
        }
        if (!itp::IsConvertible(result, target))
            RaiseError(kCannotConvert, m_begin, m_end, TypeText(result), TypeText(target));
    } else {
        RequireConvertible(*m_value, target);
    }
    m_type = target;
    // Set when the target is not a plain name. Finding such a target can run code, an index
    // expression for instance, or insert into a map, after which a view of the new text might no
    // longer hold. Str then copies the text before it asks for the place.
    m_holdsText = target == kStr && NodeCast<const CName>(m_target.get()) == nullptr;
}

SNum CAssign::Num(SRun& run)
{
    GuardStack();
    // The value comes before the place, because evaluating it can run code after which a pointer
    // taken earlier might be stale. The old number is read after it as well, so x += f() adds to
    // what f left in x.
    const SNum value = m_value->Num(run);
    CNumValue* place = m_target->NumPlace(run);
    if (m_compound)
        place->m_num = Convert(Compute(m_op, place->m_num, value, m_kind, m_begin, m_end), m_type);
    else
        place->m_num = Convert(value, m_type);
    return place->m_num;
}

const std::string& CAssign::Str(SRun& run)
{
    GuardStack();
    if (m_value->GetType() == kChar) {
        const char c = static_cast<char>(m_value->Num(run).i);
        CStrValue* place = m_target->StrPlace(run);
        // A plain = empties the text first and then shares the append with +=. The char has been
        // read by now, so for s holding "abc", s = s[0] still reads the 'a' and leaves "a".
        if (!m_compound) place->m_text.clear();
        CheckValueSize(place->m_text.size(), 1, m_begin, m_end);
        place->m_text.push_back(c);
        return place->m_text;
    }
    std::string_view value = m_value->View(run);
    if (m_holdsText) {
        std::string& held = Scratch(run);
        held.assign(value.data(), value.size());
        value = held;
    }
    // With a plain name as target the view can show the target's own text. s = s is then
    // recognised by its address and copies nothing, while s += s appends the view to the text it
    // shows.
    CStrValue* place = m_target->StrPlace(run);
    if (m_compound) {
        CheckValueSize(place->m_text.size(), value.size(), m_begin, m_end);
        place->m_text.append(value.data(), value.size());  // a view of the text itself too
    } else if (value.data() != place->m_text.data()) {
        place->m_text.assign(value.data(), value.size());
    }
    return place->m_text;
}

// Copies the handle and not the tree, so after n = m both variables refer to the same node.
ScriptNode CAssign::NodeOf(SRun& run)
{
    GuardStack();
    ScriptNode value = m_value->NodeOf(run);
    CNodeValue* place = m_target->NodePlace(run);
    place->m_node = value;
    return value;
}

itp::CVariable CAssign::Value(SRun& run)
{
    GuardStack();
    // The value is evaluated before the target is fetched, and the target's type is compared with
    // the checked one again, as the variable found at run time may be another.
    if (IsHeapKind(m_type)) {
        const itp::CVariable value = m_value->Value(run);
        itp::CVariable* target = m_target->Ref(run);
        if (target->GetValType() != m_type)
            RaiseError(kAssignToConst, m_begin, m_end, m_target->LValueName(), "");
        (void)target->GetValue()->OperatorAssign(value);
        return *target;
    }
    Discard(*this, run);
    return *m_target->Ref(run);
}

CConditional::CConditional(int32_t begin, int32_t end, NodePtr condition, NodePtr yes, NodePtr no)
    : CNode(begin, end),
      m_condition(std::move(condition)),
      m_yes(std::move(yes)),
      m_no(std::move(no))
{}

// Both branches are checked although one of them will run. Two numbers meet in their common kind,
// so c ? 1 : 2.5 has one type whichever branch is taken. Other types must be equal, since nothing
// converts them here.
void CConditional::Check(CCheck& check)
{
    GuardStack();
    m_condition->Check(check);
    RequireConvertible(*m_condition, kBool);
    m_yes->Check(check);
    m_no->Check(check);
    const uint8_t a = m_yes->GetType();
    const uint8_t b = m_no->GetType();
    if (IsNum(a) && IsNum(b))
        m_type = CommonKind(a, b);
    else if (a == b)
        m_type = a;
    else
        RaiseOperands("?:", a, b, *this);
}

itp::CVariable CConditional::Value(SRun& run)
{
    GuardStack();
    // Numbers are not handed on from the chosen branch directly, as they would keep the branch's
    // kind; Num brings them to the common one.
    if (IsNum(m_type) || m_type == kStr) return CNode::Value(run);
    return AsBool(m_condition->Num(run)) ? m_yes->Value(run) : m_no->Value(run);
}

SNum CConditional::Num(SRun& run)
{
    GuardStack();
    return Convert(AsBool(m_condition->Num(run)) ? m_yes->Num(run) : m_no->Num(run), m_type);
}

const std::string& CConditional::Str(SRun& run)
{
    GuardStack();
    return AsBool(m_condition->Num(run)) ? m_yes->Str(run) : m_no->Str(run);
}

ScriptNode CConditional::NodeOf(SRun& run)
{
    GuardStack();
    return AsBool(m_condition->Num(run)) ? m_yes->NodeOf(run) : m_no->NodeOf(run);
}

// ---- output --------------------------------------------------------------------

COutput::COutput(int32_t begin, int32_t end) : CNode(begin, end) { m_type = kVoid; }

// Chooses the way to write an item once, so that Run just switches over stored choices. Output
// counts as a side effect. m_writes is rebuilt from empty, or a second check would write the items
// twice; it points to the nodes owned by m_items, which must stay in place until the run.
void COutput::Check(CCheck& check)
{
    check.MarkSideEffect();
    m_writes.clear();
    for (NodePtr& item : m_items) {
        item->Check(check);
        const uint8_t type = item->GetType();
        if (!IsNum(type) && type != kStr && type != kStream && type != kFormat)
            RaiseError(kCannotWriteToOut, item->Begin(), item->End(), TypeText(type), "");
        // Stands for the number kinds that the switch below does not name; Run writes them as
        // 32-bit unsigned numbers.
        EWrite write = EWrite::Unsigned;
        switch (type) {
        case kStr: {
            // The token's text gets a way of its own because Run can write it straight from the
            // input, without building a string.
            const auto* call = NodeCast<const CMethodCall>(item.get());
            write = call != nullptr && call->IsTokenText() ? EWrite::TokenText : EWrite::Text;
            break;
        }
        case kStream:
            write = EWrite::LineEnd;
            break;
        case kFormat:
            write = EWrite::Format;
            break;
        case kChar:
            write = EWrite::Char;
            break;
        case kFloat:
            write = EWrite::Float;
            break;
        case kDouble:
            write = EWrite::Double;
            break;
        case kInt:
        case kBool:
            // A bool is written through an int, so it shows as 0 or 1 whatever the boolalpha flag
            // of the stream says.
            write = EWrite::Int;
            break;
        default:
            break;
        }
        m_writes.push_back({item.get(), write});
    }
}

itp::CVariable COutput::Value(SRun& run)
{
    Run(run);
    return run.core->GetVoid();
}

// Texts, characters and line feeds go through the core's writer; numbers are
// formatted by the stream itself (its flags and locale), after the buffer.
void COutput::Run(SRun& run)
{
    CInterpreterCore& core = *run.core;
    core.OpenOutput(m_begin, m_end);
    for (const SItem& item : m_writes) {
        CNode& node = *item.node;
        switch (item.write) {
        case EWrite::TokenText:
            // Without a state the call itself raises its error.
            if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
                core.Write(TokenView(*state));
                break;
            }
            core.Write(node.View(run));
            break;
        case EWrite::Text:
            core.Write(node.View(run));
            break;
        case EWrite::LineEnd:
            core.Put('\n');
            break;
        case EWrite::Format: {
            // The variable has to live until the text is written, since `value` points into it.
            const itp::CVariable format = node.Value(run);
            const auto* value = static_cast<const CFormatValue*>(format.GetValue());
            core.Write(value->Text(node.Begin(), node.End()));
            break;
        }
        case EWrite::Char:
            core.Put(static_cast<char>(node.Num(run).i));
            break;
        case EWrite::Float: {
            // The number is evaluated before FlushedOut is asked for the stream. Evaluating it may
            // run a function that writes output of its own, and that output belongs before the
            // number. The other number cases keep the same order.
            const auto value = static_cast<float>(node.Num(run).d);
            core.FlushedOut() << value;
            break;
        }
        case EWrite::Double: {
            const double value = node.Num(run).d;
            core.FlushedOut() << value;
            break;
        }
        case EWrite::Int: {
            const auto value = static_cast<int32_t>(node.Num(run).i);
            core.FlushedOut() << value;
            break;
        }
        case EWrite::Unsigned: {
            const auto value = static_cast<uint32_t>(node.Num(run).i);
            core.FlushedOut() << value;
            break;
        }
        }
    }
}

// ---- calls ---------------------------------------------------------------------

CCall::CCall(int32_t begin, int32_t end, std::string name, std::vector<NodePtr> arguments)
    : CNode(begin, end),
      m_name(std::move(name)),
      m_bucket(itp::CScopeBase::NameBucket(m_name)),
      m_arguments(std::move(arguments))
{}

// Finds the called function or table by name at run time. When the binding does not serve, the
// ordinary lookup follows. The answer can be null, which the callers report as an unknown
// identifier.
itp::CVariable* CCall::Callee(SRun& run)
{
    if (itp::CVariable* variable =
            run.core->GetClassScope().Bound(run.scope, m_name, m_bucket, m_binding))
        return variable;
    return run.scope->LookupRef(m_name);
}

// The variable found now need not be the one the check saw, so its type is tested again before the
// cast.
CFunctionValue& CCall::CalleeFunction(SRun& run)
{
    itp::CVariable* variable = Callee(run);
    if (variable == nullptr || variable->GetValType() != kFunction)
        RaiseError(kUnknownIdentifier, m_begin, m_end, m_name, "");
    return *static_cast<CFunctionValue*>(variable->GetValue());
}

namespace {

// A call with at most this many arguments, all numbers, holds them on the stack.
constexpr std::size_t kNumbersOnStack = 6;

// Whether the arguments from `first` on only read: literals and names.
bool OnlyReadsFollow(const std::vector<NodePtr>& arguments, std::size_t first)
{
    // For the last argument nothing is left to look at and the answer is true. In f(x, 1, y) the
    // number x can be read at once; in f(x, g()) it cannot, as g may change x. An operator such as
    // a + 1 also answers false, although it changes nothing: just the two plain node kinds are
    // recognised.
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const CNode* argument = arguments[i].get();
        if (NodeCast<const CLiteral>(argument) == nullptr &&
            NodeCast<const CName>(argument) == nullptr)
            return false;
    }
    return true;
}

// `name` with the counts of a call that gives `given` arguments where
// `fewest` to `most` are taken: "add (2 expected, 1 given)", as a
// production call says it.
std::string WithArgumentCounts(const std::string& name, std::size_t fewest, std::size_t most,
                               std::size_t given)
{
    // With 1 as the fewest and 3 as the most the text reads "1 to 3 expected"; equal counts give a
    // single number.
    const std::string expected = fewest == most
                                     ? std::to_string(most)
                                     : std::to_string(fewest) + " to " + std::to_string(most);
    return name + " (" + expected + " expected, " + std::to_string(given) + " given)";
}

}  // namespace

// Decides what the called name stands for, in this order: one of four built-in conversions, a
// production if no scope variable has the name, a table, a file function if no script function has
// the name, and last a script function. The branch taken stores in the node what the run needs, so
// the run does not choose again.
void CCall::Check(CCheck& check)
{
    GuardStack();
    m_numbers = false;
    for (NodePtr& argument : m_arguments) argument->Check(check);
    struct SBuiltin {
        const char* name;
        ECallKind kind;
        uint8_t parameter;  // kDouble stands for any number
        uint8_t result;
    };
    static const SBuiltin kBuiltins[] = {
        {"stoi", ECallKind::Stoi, kStr, kInt},
        {"stod", ECallKind::Stod, kStr, kDouble},
        {"itos", ECallKind::Itos, kInt, kStr},
        {"dtos", ECallKind::Dtos, kDouble, kStr},
    };
    for (const SBuiltin& builtin : kBuiltins) {
        // The conversions are matched before the scope chain is searched, so a script function
        // called stoi cannot be reached by a call.
        if (m_name != builtin.name) continue;
        if (m_arguments.size() != 1)
            RaiseError(kWrongArgumentCount, m_begin, m_end,
                       WithArgumentCounts(m_name, 1, 1, m_arguments.size()), "");
        RequireConvertible(*m_arguments[0], builtin.parameter);
        m_kind = builtin.kind;
        m_type = builtin.result;
        return;
    }
    m_kind = ECallKind::Function;
    const itp::CVariable* variable = check.scope->LookupRef(m_name);
    // A project's element wins over a production of the same name.
    const SProduction* production =
        variable == nullptr ? check.core.FindProduction(m_name) : nullptr;
    if (production != nullptr) return CheckProductionCall(check, *production);
    if (variable != nullptr && IsTable(variable->GetValType()))
        return CheckTableCall(check, variable->GetValType());
    // A project's own function of the same name wins over a file function.
    const SFileFunction* file = variable == nullptr || variable->GetValType() != kFunction
                                    ? FindFileFunction(m_name)
                                    : nullptr;
    if (file != nullptr) {
        if (!FileFunctionTakes(*file, m_arguments.size()))
            RaiseError(kWrongArgumentCount, m_begin, m_end, m_name, "");
        for (NodePtr& argument : m_arguments) RequireConvertible(*argument, kStr);
        m_kind = ECallKind::File;
        m_file = file;
        m_type = FileFunctionResult(*file);
        return;
    }
    auto* function = variable != nullptr && variable->GetValType() == kFunction
                         ? dynamic_cast<CFunctionValue*>(variable->GetValue())
                         : nullptr;
    if (function == nullptr) RaiseError(kUnknownIdentifier, m_begin, m_end, m_name, "");
    const std::vector<itp::CExpression*>& decls = function->GetParamDecls();
    std::size_t required = 0;
    // Counts the parameters without a default. For (int a, int b = 2) the count is 1 while decls
    // has 2 entries, so one or two arguments are accepted.
    for (itp::CExpression* decl : decls)
        if (!static_cast<CParamDecl*>(decl)->HasDefault()) ++required;
    if (m_arguments.size() > decls.size() || m_arguments.size() < required)
        RaiseError(kWrongArgumentCount, m_begin, m_end,
                   WithArgumentCounts(m_name, required, decls.size(), m_arguments.size()), "");
    // These three lists run parallel to the arguments. They start as passing by value, and the
    // loop below changes the entries that can go another way.
    m_byReference.assign(m_arguments.size(), false);
    m_passes.assign(m_arguments.size(), EPass::Value);
    m_sharedConst.assign(m_arguments.size(), false);
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        auto* decl = static_cast<CParamDecl*>(decls[i]);
        CNode& argument = *m_arguments[i];
        // A number or text is read at once, into the call's own list; a
        // stored variable is read when it is bound, after every argument
        // ran, unless no later argument can change it.
        if (!decl->IsReference() && (!argument.IsLValue() || OnlyReadsFollow(m_arguments, i + 1))) {
            if (IsNum(decl->GetType()) && IsNum(argument.GetType())) m_passes[i] = EPass::Number;
            if (decl->GetType() == kStr && argument.GetType() == kStr) m_passes[i] = EPass::Text;
        }
        // A reference that is not const works on the caller's variable, so the types must be equal
        // and not merely convertible: a double& parameter cannot take an int variable. A const
        // reference accepts a converted value and is noted in m_sharedConst.
        if (decl->IsReference() && !decl->IsConst()) {
            if (!argument.IsLValue())
                RaiseError(kReferenceRequired, argument.Begin(), argument.End(), "", "");
            if (argument.GetType() != decl->GetType())
                RaiseError(kCannotConvert, argument.Begin(), argument.End(),
                           TypeText(argument.GetType()), TypeText(decl->GetType()));
            if (!argument.IsLocalLValue()) check.MarkSideEffect();
            if (const auto* name = NodeCast<const CName>(&argument)) name->MarkPlaced(check);
            m_byReference[i] = true;
            m_passes[i] = EPass::Reference;
        } else {
            m_sharedConst[i] = decl->IsReference();
            RequireConvertible(argument, decl->GetType());
        }
    }
    // True when the arguments fit the stack array and each of them is passed as a number. A call
    // without arguments qualifies too, as all_of over an empty list is true.
    m_numbers = m_arguments.size() <= kNumbersOnStack &&
                std::all_of(m_passes.begin(), m_passes.end(),
                            [](EPass pass) { return pass == EPass::Number; });
    check.MarkSideEffect();  // a script function may change anything
    if (CItp_PStatePlugin* oracle = check.core.GetOracle()) oracle->AddFuncUsedByItp(m_name);
    m_type = function->GetReturnType() == kUndefined ? kVoid : function->GetReturnType();
}

// t(n, args...): the first argument is the node whose label selects the function.
void CCall::CheckTableCall(CCheck& check, uint8_t table)
{
    // Just the node argument can be checked here. Which function runs, and with it the parameter
    // list, depends on a label that is known at run time.
    if (m_arguments.empty() || !itp::IsConvertible(m_arguments.front()->GetType(), kNode))
        RaiseError(kTableNeedsNode, m_begin, m_end, "", "");
    m_kind = ECallKind::Table;
    m_byReference.assign(m_arguments.size(), false);
    check.MarkSideEffect();  // a script function may change anything
    m_type = TableReturnType(table);
}

void CCall::CallFile(SRun& run, SNum& number, std::string& text)
{
    // There is room for two texts, and the loop stops there. Entries of arguments that were not
    // given stay null, and CallFileOn passes the real count beside them.
    const std::string* texts[2] = {};
    for (std::size_t i = 0; i < m_arguments.size() && i < 2; ++i)
        texts[i] = &m_arguments[i]->Str(run);
    CallFileOn(texts, number, text);
}

// Also serves callers that already have the texts. The number is preset, so a function that yields
// a text leaves an int 0 there instead of an unset value.
void CCall::CallFileOn(const std::string* const* texts, SNum& number, std::string& text) const
{
    number = MakeInt(0, kInt);
    CallFileFunction(*m_file, texts, m_arguments.size(), number, text, m_begin, m_end);
}

itp::CVariable CCall::CallTable(SRun& run)
{
    std::vector<itp::CVariable> values;
    values.reserve(m_arguments.size());
    // The arguments are boxed in their own types, because the parameter types are not known before
    // the label is read. The table is looked up after they have run.
    for (NodePtr& argument : m_arguments)
        values.push_back(BoxAs(*argument, run, argument->GetType()));
    itp::CVariable* variable = Callee(run);
    auto* table = variable != nullptr ? dynamic_cast<CTableValue*>(variable->GetValue()) : nullptr;
    if (table == nullptr) RaiseError(kUnknownIdentifier, m_begin, m_end, m_name, "");
    // The first argument selects the function by its label and is also passed on to it as part of
    // `values`.
    ScriptNode node = static_cast<CNodeValue*>(values.front().GetValue())->m_node;
    return table->Call(node.label(), values, m_begin, m_end);
}

// In a condition P(args) is a look-ahead that yields whether P matched; in
// statements P(text, args) parses `text` with P and yields P's value, or
// whether it matched when P returns nothing.
void CCall::CheckProductionCall(CCheck& check, const SProduction& production)
{
    const bool lookAhead = check.condition;
    // The index of the first argument that belongs to P's parameters. In P(text, 1) it is 1, so
    // argument 1 is compared with the first declaration.
    const std::size_t first = lookAhead ? 0 : 1;
    if (!lookAhead &&
        (m_arguments.empty() || !itp::IsConvertible(m_arguments.front()->GetType(), kStr)))
        RaiseError(kCannotConvert, m_begin, m_end,
                   TypeText(m_arguments.empty() ? kVoid : m_arguments.front()->GetType()),
                   TypeText(kStr));
    const std::vector<itp::CExpression*>& decls = production.paramDecls;
    std::size_t required = 0;
    for (itp::CExpression* decl : decls)
        if (!static_cast<CParamDecl*>(decl)->HasDefault()) ++required;
    // Cannot wrap below zero, since a sub-parse without arguments was refused above. For P(text,
    // 1) it is 2 - 1 = 1.
    const std::size_t given = m_arguments.size() - first;
    if (given > decls.size() || given < required)
        RaiseError(kWrongArgumentCount, m_begin, m_end, m_name, "");
    for (std::size_t i = first; i < m_arguments.size(); ++i)
        RequireConvertible(*m_arguments[i], decls[i - first]->GetType());
    m_byReference.assign(m_arguments.size(), false);
    m_kind = lookAhead ? ECallKind::LookAhead : ECallKind::SubParse;
    // The oracle heard of this call when the code was parsed (parser.cpp).
    if (!lookAhead) check.MarkSideEffect();  // its actions run
    const uint8_t returned = production.returnType;
    m_type = lookAhead || returned == kVoid || returned == kUndefined ? kBool : returned;
}

namespace {

// Deletes the parse state a production call made, on every way out.
class [[nodiscard]] CParseStateRelease {
public:
    // To be created after NewParseState, so that an error thrown while the production runs deletes
    // the state as well.
    explicit CParseStateRelease(itp::CExprProdAbs& production) : m_production(production) {}
    ~CParseStateRelease() { m_production.DelParseState(); }
    CParseStateRelease(const CParseStateRelease&) = delete;
    CParseStateRelease& operator=(const CParseStateRelease&) = delete;

private:
    itp::CExprProdAbs& m_production;
};

// `xState` is the state a production call made while the production runs;
// the caller's again on every way out, before the call's state is deleted.
class [[nodiscard]] CCalledState {
public:
    // A null state leaves `xState` as it is. The current state is remembered even then, so the
    // destructor can restore in both cases.
    CCalledState(CInterpreterCore& core, morva::CMV_ParseStateAbs<char>* state)
        : m_core(core), m_previous(state != nullptr ? core.EnterState(state) : core.GetState())
    {}
    ~CCalledState()
    {
        // The output the production wrote still goes to the run's stream; a
        // fault there shows on the stream, and an error on its way wins.
        try {
            // An exception leaving a destructor would end the program, as destructors are noexcept
            // unless declared otherwise.
            m_core.RestoreState(m_previous);
        } catch (...) {  // NOLINT(bugprone-empty-catch)
        }
    }
    CCalledState(const CCalledState&) = delete;
    CCalledState& operator=(const CCalledState&) = delete;

private:
    CInterpreterCore& m_core;
    morva::CMV_ParseStateAbs<char>* m_previous;  // the caller's state
};

}  // namespace

// The order of the declarations below is what keeps the clean-up right, since objects go in
// reverse order. First the caller's parse state comes back, then the production's state is
// deleted, then the scope with the parameters goes, then the argument values, and last the text
// the state was reading. Moving one of them can leave another using something that is gone.
itp::CVariable CCall::CallProduction(SRun& run)
{
    const SProduction* found = run.core->FindProduction(m_name);
    if (found == nullptr) RaiseError(kUnknownIdentifier, m_begin, m_end, m_name, "");
    itp::CExprProdAbs& production = *found->production;
    const bool lookAhead = m_kind == ECallKind::LookAhead;
    // The text of a sub-parse lives here until its state is deleted.
    const std::string text = lookAhead ? std::string() : m_arguments.front()->Str(run);
    std::vector<itp::CVariable> values;
    for (std::size_t i = lookAhead ? 0 : 1; i < m_arguments.size(); ++i)
        values.push_back(m_arguments[i]->Value(run));
    // The scope is built on the class scope and not on the run's own, so the production gets the
    // project's elements and its parameters but not the locals of the calling code.
    itp::CScopeLocal local(&run.core->GetClassScope());
    BindParameters(&local, found->paramDecls, values);
    if (production.IsStackExhausted()) {
        production.ThrowNoAheadProgress(&local, lookAhead);
        // A sub-parse at the bound is refused once its report is made: no
        // state, no run, the value of a call that did not match.
        if (!lookAhead) return itp::CVariable(MakeDefaultValue(m_type), false);
    }
    // What the script wrote so far goes out before the production's own actions write.
    run.core->FlushOutput();
    morva::CMV_ParseStateAbs<char>* state =
        lookAhead ? production.NewParseState(&local)
                  : production.NewParseState(text.data(), text.data() + text.size(), &local);
    CParseStateRelease release(production);
    itp::CVariable result;
    {
        // The inner block ends before the state is examined: the caller's state is current again
        // by then, while the production's state still exists for IsStopped.
        const CCalledState called(*run.core, state);
        result = production.Eval(&local, lookAhead);
    }
    // No state at all counts as a match.
    const bool matched = state == nullptr || !state->IsStopped();
    if (m_type == kBool &&
        (lookAhead || found->returnType == kVoid || found->returnType == kUndefined)) {
        // A production can also refuse by its value: one that matched but yields the bool false
        // gives false. A result of another type does not influence the answer.
        const bool accepted = matched && (result.GetValType() != kBool || result.AsBoolean());
        return itp::CVariable(new CNumValue(MakeBool(accepted)), false);
    }
    // A result that does not convert to the checked type becomes that type's default value instead
    // of an error.
    if (!itp::IsConvertible(result.GetValType(), m_type))
        return itp::CVariable(MakeDefaultValue(m_type), false);
    return MakeConvertedCopy(result, m_type, m_begin);
}

namespace {

// Lets go of the variables of one call's argument list, on every way out.
class [[nodiscard]] CArgumentsRelease {
public:
    // Has to be created before the arguments are evaluated. It raises the counter, so that a call
    // of the same node made meanwhile finds this list taken.
    CArgumentsRelease(SArguments arguments, std::size_t& inProgress)
        : m_arguments(arguments), m_inProgress(inProgress)
    {
        ++m_inProgress;
    }
    ~CArgumentsRelease()
    {
        // The variables are let go so that the list does not keep their values alive between
        // calls. The texts are left alone, so their buffers can be reused. The counter goes down
        // last, when the list is free again.
        for (SArgument& argument : m_arguments) argument.variable.reset();
        --m_inProgress;
    }
    CArgumentsRelease(const CArgumentsRelease&) = delete;
    CArgumentsRelease& operator=(const CArgumentsRelease&) = delete;

private:
    SArguments m_arguments;
    std::size_t& m_inProgress;
};

}  // namespace

// The general way to call a script function. The arguments are evaluated from left to right, each
// in the way the check chose for it. The result either goes to *number or *text, and the returned
// optional is empty, or it comes back boxed in the optional. Null for both pointers asks for the
// boxed form.
std::optional<itp::CVariable> CCall::CallScript(SRun& run, SNum* number, std::string* text)
{
    CFunctionValue* function = &CalleeFunction(run);
    // A call of this node inside the evaluation of its own arguments (a
    // production's action, say) takes the next list.
    if (m_argumentLists.size() <= m_callsInProgress)
        m_argumentLists.emplace_back(m_arguments.size());
    const SArguments arguments{m_argumentLists[m_callsInProgress].data(), m_arguments.size()};
    CArgumentsRelease release(arguments, m_callsInProgress);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        SArgument& argument = arguments[i];
        CNode& node = *m_arguments[i];
        switch (m_passes[i]) {
        case EPass::Number:
            argument.kind = SArgument::EKind::Number;
            argument.number = node.Num(run);
            break;
        case EPass::Text: {
            argument.kind = SArgument::EKind::Text;
            // The text is copied into the list, because a later argument may change the variable
            // that the view shows.
            const std::string_view view = node.View(run);
            argument.text.assign(view.data(), view.size());
            break;
        }
        case EPass::Value:
            argument.kind = SArgument::EKind::Variable;
            argument.variable = node.Value(run);
            break;
        case EPass::Reference:
            argument.kind = SArgument::EKind::Variable;
            // Copies the handle and not the value, so that a change the function makes to the
            // parameter reaches the caller's variable.
            argument.variable = *node.Ref(run);
            break;
        }
    }
    return function->Run(arguments, m_begin, m_end, number, text);
}

std::optional<itp::CVariable> CCall::CallNumbers(SRun& run, SNum* number, std::string* text)
{
    // The function is asked at run time whether it takes bare numbers, because it may not be the
    // one the check saw. If it does not, CallScript passes the same arguments through a list.
    CFunctionValue* function = &CalleeFunction(run);
    const std::size_t count = m_arguments.size();
    if (!function->TakesNumbers(count)) return CallScript(run, number, text);
    // Read in order, as into a list; a call among them that runs the same
    // function again takes a frame of its own.
    SNum numbers[kNumbersOnStack];
    for (std::size_t i = 0; i < count; ++i) numbers[i] = m_arguments[i]->Num(run);
    return function->RunNumbers(numbers, m_begin, m_end, number, text);
}

itp::CVariable CCall::CallFunction(SRun& run)
{
    if (m_kind == ECallKind::Table) return CallTable(run);
    if (m_kind == ECallKind::LookAhead || m_kind == ECallKind::SubParse) return CallProduction(run);
    // With no place given for a number or text the result has to come back boxed, which is why the
    // optional is read without a test.
    return m_numbers ? *CallNumbers(run, nullptr, nullptr) : *CallScript(run, nullptr, nullptr);
}

itp::CVariable CCall::Value(SRun& run)
{
    GuardStack();
    // These kinds yield a variable themselves. The built-in conversions and file functions yield a
    // bare number or text, which the base class boxes.
    if (m_kind == ECallKind::Function || m_kind == ECallKind::Table ||
        m_kind == ECallKind::LookAhead || m_kind == ECallKind::SubParse)
        return CallFunction(run);
    return CNode::Value(run);
}

namespace {

// A function's number as a call of `type` yields it: read as a boxed
// result would be read (through an int, an unsigned int, a double or a bool).
SNum AsKindOfNode(SNum number, uint8_t type)
{
    // A number of that kind already reads as itself (numbers are canonical).
    if (number.type == type) return number;
    switch (type) {
    case kBool:
        return MakeBool(AsBool(number));
    case kFloat:
    case kDouble:
        return MakeFloating(AsDouble(number), type);
    case kUInt:
    case kULong:
        // kULong goes through 32 bits as well, so an int -1 becomes 4294967295 for both unsigned
        // kinds.
        return MakeInt(static_cast<uint32_t>(Convert(number, kUInt).i), type);
    default:
        return MakeInt(static_cast<int32_t>(Convert(number, kInt).i), type);
    }
}

}  // namespace

// An empty optional means that the result already stands in `number` and needs at most a change of
// kind. A boxed value is read through the accessor that fits the checked type, since the function
// found at run time may return another one.
SNum CCall::NumberOfResult(const std::optional<itp::CVariable>& value, SNum number) const
{
    if (!value) return AsKindOfNode(number, m_type);
    switch (m_type) {  // a result of another kind than the checked one
    case kBool:
        return MakeBool(value->AsBoolean());
    case kFloat:
    case kDouble:
        return MakeFloating(value->AsDouble(), m_type);
    case kUInt:
    case kULong:
        return MakeInt(value->AsUnsignedInt(), m_type);
    default:
        return MakeInt(value->AsInteger(), m_type);
    }
}

CFunctionValue& CCall::CalleeIn(CInterpreterCore& core, itp::CScopeBase* scope)
{
    // As CalleeFunction, without a run of the tree's.
    itp::CVariable* variable = core.GetClassScope().Bound(scope, m_name, m_bucket, m_binding);
    if (variable == nullptr) variable = scope->LookupRef(m_name);
    if (variable == nullptr || variable->GetValType() != kFunction)
        RaiseError(kUnknownIdentifier, m_begin, m_end, m_name, "");
    return *static_cast<CFunctionValue*>(variable->GetValue());
}

// Remembers a resolved callee, so that compiled code can call it again without a search. Null
// means that the binding does not serve here or leads to another function than the one given;
// keeping it would then call the wrong function. Bound runs first because m_binding, whose
// `members` value is copied below, belongs to that lookup.
const CCall::SKeptCallee* CCall::KeepCallee(CInterpreterCore& core, itp::CScopeBase* scope,
                                            CFunctionValue& function, CSlotCode& code)
{
    const itp::CVariable* variable = core.GetClassScope().Bound(scope, m_name, m_bucket, m_binding);
    if (variable == nullptr || variable->GetValue() != &function) return nullptr;
    // Each argument's slot holds a number of the argument's own kind (the
    // compiled code's invariant): where that is the parameter's kind too,
    // the callee's frame takes the number as it is.
    // A text argument goes to a str parameter (the caller checked), whose
    // number slot holds an int that the caller writes.
    bool convert = false;
    // One number argument of another kind than its parameter is enough. For f(int, double) called
    // with two ints the second argument sets the flag.
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        convert = convert || (m_arguments[i]->GetType() != code.ParameterKind(i) &&
                              m_arguments[i]->GetType() != kStr);
    m_kept.members = m_binding.members;
    m_kept.variable = variable;
    m_kept.value = &function;
    m_kept.function = &function;
    m_kept.body = function.CodeBody();
    m_kept.code = &code;
    m_kept.convert = convert;
    // A function's compiled `return` hands back a number of its result kind.
    m_kept.sameResult = function.GetReturnType() == m_type;
    return &m_kept;
}

// A call that yields no number has no kind to convert to, so the given result passes through
// unchanged.
SNum CCall::NumberOfCall(SNum result) const
{
    if (!IsNum(m_type) || result.type == m_type) return result;
    return AsKindOfNode(result, m_type);
}

// The entry for callers that hold the arguments as numbers already. It tries slot code with a
// number result first, then slot code whose result may be boxed, and last the general call.
// `numbers` must have an entry per argument, and there may be at most kNumbersOnStack of them, the
// size of the array used for the general call.
SNum CCall::CallWithNumbers(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers)
{
    SRun run(scope, &core, core.GetCallDepth());
    CFunctionValue* function = &CalleeFunction(run);
    const std::size_t count = m_arguments.size();
    CSlotCode* code = function->SlotCodeFor(count);
    if (code != nullptr && IsNum(function->GetReturnType())) {
        // Slot code to slot code: the number comes back with no result handle.
        const SNum result = function->RunSlotCodeNumber(*code, numbers, m_begin, m_end);
        if (!IsNum(m_type) || result.type == m_type) return result;
        return AsKindOfNode(result, m_type);
    }
    SNum number = MakeInt(0, kInt);
    std::optional<itp::CVariable> value;
    if (code != nullptr) {
        value = function->RunSlotCode(*code, numbers, m_begin, m_end, &number);
    } else {
        // The general call, which binds numbers as the tree's fast path does.
        SArgument arguments[kNumbersOnStack];
        for (std::size_t i = 0; i < count; ++i) {
            arguments[i].kind = SArgument::EKind::Number;
            arguments[i].number = numbers[i];
        }
        value = function->Run(SArguments{arguments, count}, m_begin, m_end, &number, nullptr);
    }
    if (!IsNum(m_type)) return number;
    return NumberOfResult(value, number);
}

// The counterpart of CallWithNumbers for a text result. `text` is filled directly unless the
// function hands back a boxed value, which is turned into a text at the end. The limit of
// kNumbersOnStack arguments holds here too.
void CCall::CallWithNumbersText(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers,
                                std::string& text)
{
    SRun run(scope, &core, core.GetCallDepth());
    CFunctionValue* function = &CalleeFunction(run);
    const std::size_t count = m_arguments.size();
    CSlotCode* code = function->SlotCodeFor(count);
    if (code != nullptr && function->GetReturnType() == kStr) {
        // Slot code to slot code: the text goes straight into the caller's slot.
        function->RunSlotCodeText(*code, numbers, m_begin, m_end, text);
        return;
    }
    std::optional<itp::CVariable> value;
    if (function->TakesNumbers(count)) {
        value = function->RunNumbers(numbers, m_begin, m_end, nullptr, &text);
    } else {
        // As CallScript passes arguments read as numbers.
        SArgument arguments[kNumbersOnStack];
        for (std::size_t i = 0; i < count; ++i) {
            arguments[i].kind = SArgument::EKind::Number;
            arguments[i].number = numbers[i];
        }
        value = function->Run(SArguments{arguments, count}, m_begin, m_end, nullptr, &text);
    }
    if (value) text = value->AsString();
}

// The call for arguments of mixed kinds. Per argument the sources are tried in a fixed order: a
// set bit in `named` evaluates the argument's own node, a variable in `shared` is passed by its
// handle, a text in `texts` is copied, and otherwise the number counts. With named = 5, binary
// 101, arguments 0 and 2 go through their nodes. `shared` may be null but `texts` may not, and the
// mask has room for 32 arguments.
void CCall::CallWithSlots(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers,
                          const std::string* const* texts, SNum* number, std::string* text,
                          const itp::CVariable* const* shared, uint32_t named)
{
    SRun run(scope, &core, core.GetCallDepth());
    CFunctionValue* function = &CalleeFunction(run);
    // The list CallScript would fill, so that a text argument reuses its buffer.
    if (m_argumentLists.size() <= m_callsInProgress)
        m_argumentLists.emplace_back(m_arguments.size());
    const SArguments arguments{m_argumentLists[m_callsInProgress].data(), m_arguments.size()};
    CArgumentsRelease release(arguments, m_callsInProgress);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        SArgument& argument = arguments[i];
        if ((named >> i & 1U) != 0) {
            argument.kind = SArgument::EKind::Variable;
            argument.variable = m_arguments[i]->Value(run);
        } else if (shared != nullptr && shared[i] != nullptr) {
            argument.kind = SArgument::EKind::Variable;
            argument.variable = *shared[i];
        } else if (texts[i] != nullptr) {
            argument.kind = SArgument::EKind::Text;
            argument.text = *texts[i];
        } else {
            argument.kind = SArgument::EKind::Number;
            argument.number = numbers[i];
        }
    }
    // A given `text` decides which sort of result is wanted, and `number` is then left alone.
    if (text != nullptr) {
        const std::optional<itp::CVariable> value =
            function->Run(arguments, m_begin, m_end, nullptr, text);
        if (value) *text = value->AsString();
        return;
    }
    SNum result = MakeInt(0, kInt);
    const std::optional<itp::CVariable> value =
        function->Run(arguments, m_begin, m_end, &result, nullptr);
    if (number != nullptr && IsNum(m_type)) *number = NumberOfResult(value, result);
}

// The shortest way to a number: with slot code on the other side and a number as its result no
// variable is made for arguments or result. Otherwise CallNumbers does the work and NumberOfResult
// reads what it left.
SNum CCall::NumOfNumbers(SRun& run)
{
    CFunctionValue* function = &CalleeFunction(run);
    const std::size_t count = m_arguments.size();
    CSlotCode* code = function->SlotCodeFor(count);
    if (code == nullptr || !IsNum(function->GetReturnType())) {
        // The tree's call, which finds the callee again: CallNumbers stays
        // the one caller of the tree's fast path, which the build inlines
        // there.
        SNum number;
        const std::optional<itp::CVariable> value = CallNumbers(run, &number, nullptr);
        return NumberOfResult(value, number);
    }
    // Read in order, as CallNumbers reads them, straight into the callee's
    // frame when it fits one on this stack.
    SNum result;
    // When the callee's frame fits the array, the arguments are written straight into its entries
    // 0 to count - 1, which saves copying them from a list. A larger frame gets them through a
    // separate array.
    if (code->FitsCallersFrame()) {
        SNum frame[CSlotCode::kFrameOnStack];
        for (std::size_t i = 0; i < count; ++i) frame[i] = m_arguments[i]->Num(run);
        result = function->RunSlotCodeInFrame(*code, frame, m_begin, m_end);
    } else {
        SNum numbers[kNumbersOnStack];
        for (std::size_t i = 0; i < count; ++i) numbers[i] = m_arguments[i]->Num(run);
        result = function->RunSlotCodeNumber(*code, numbers, m_begin, m_end);
    }
    return result.type == m_type ? result : AsKindOfNode(result, m_type);
}

// Reads as much of the start of the text as forms a number and ignores the rest, so stoi("12abc")
// gives 12. A text without a number at its start, an empty one included, leaves `stop` at the
// first character and is an error, as is a number out of range.
SNum NumberOfText(ECallKind kind, const std::string& text, int32_t begin, int32_t end)
{
    const char* first = text.c_str();
    const char* stop = first;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would refuse a good number.
    errno = 0;
    SNum result;
    bool fits = true;
    if (kind == ECallKind::Stoi) {
        // long may be wider than int: a number beyond int is refused, not cut.
        char* integerEnd = nullptr;
        const long value = std::strtol(first, &integerEnd, 10);
        stop = integerEnd;
        fits = value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max();
        result = MakeInt(value, kInt);
    } else {
        bool outOfRange = false;
        result =
            MakeFloating(ReadClassicDouble(first, first + text.size(), stop, outOfRange), kDouble);
        fits = !outOfRange;
    }
    if (stop == first || errno == ERANGE || !fits)
        RaiseError(kCannotConvert, begin, end, text,
                   TypeText(kind == ECallKind::Stoi ? kInt : kDouble));
    return result;
}

void TextOfNumber(ECallKind kind, SNum number, std::string& text)
{
    if (kind == ECallKind::Itos) {
        text = std::to_string(Convert(number, kInt).i);
        return;
    }
    // The classic locale writes a point as the decimal separator whatever locale the program has
    // set. The stream's default format has six significant digits: 3.14159265 becomes 3.14159, and
    // 1000000.0 becomes 1e+06.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << AsDouble(number);
    text = out.str();
}

SNum CCall::Num(SRun& run)
{
    GuardStack();
    if (m_kind == ECallKind::Function && m_numbers) return NumOfNumbers(run);
    if (m_kind == ECallKind::Function) {
        SNum number;
        const std::optional<itp::CVariable> value =
            m_numbers ? CallNumbers(run, &number, nullptr) : CallScript(run, &number, nullptr);
        return NumberOfResult(value, number);
    }
    // Tables and productions yield a variable, which the base class then reads as a number.
    if (m_kind == ECallKind::Table || m_kind == ECallKind::LookAhead ||
        m_kind == ECallKind::SubParse)
        return CNode::Num(run);
    if (m_kind == ECallKind::File) {
        SNum number;
        // A file function may store into either target, so it gets a scratch text even though a
        // number is wanted.
        CallFile(run, number, Scratch(run));
        return Convert(number, m_type);
    }
    return NumberOfText(m_kind, m_arguments[0]->Str(run), m_begin, m_end);
}

const std::string& CCall::Str(SRun& run)
{
    GuardStack();
    std::string& buffer = Scratch(run);
    if (m_kind == ECallKind::File) {
        SNum number;
        CallFile(run, number, buffer);
    } else if (m_kind == ECallKind::Itos || m_kind == ECallKind::Dtos) {
        TextOfNumber(m_kind, m_arguments[0]->Num(run), buffer);
    } else if (m_kind == ECallKind::Function) {
        const std::optional<itp::CVariable> value =
            m_numbers ? CallNumbers(run, nullptr, &buffer) : CallScript(run, nullptr, &buffer);
        // An empty optional means that the function has already put its text into the buffer.
        if (value) buffer = value->AsString();
    } else {
        buffer = CallFunction(run).AsString();
    }
    return buffer;
}

// ---- members -------------------------------------------------------------------

CMethodCall::CMethodCall(int32_t begin, int32_t end, NodePtr object, std::string method,
                         int32_t methodBegin, std::vector<NodePtr> arguments)
    : CNode(begin, end),
      m_object(std::move(object)),
      m_method(std::move(method)),
      m_methodBegin(methodBegin),
      m_arguments(std::move(arguments))
{}

// Picks the group of methods by the type of the object. The three entry pointers are cleared first
// because the run methods tell the kind of call by the one that is set; with all three null it is
// a str method.
void CMethodCall::Check(CCheck& check)
{
    GuardStack();
    m_object->Check(check);
    // A method may be called on the object's own handle.
    if (const auto* name = NodeCast<const CName>(m_object.get())) name->MarkPlaced(check);
    for (NodePtr& argument : m_arguments) argument->Check(check);
    const uint8_t type = m_object->GetType();
    m_stateMethod = nullptr;
    m_nodeMethod = nullptr;
    m_valueMethod = nullptr;
    m_counts = false;
    if (type == kStr) return CheckStrMethod(check);
    bool known = false;
    // The state takes methods from two tables, and the value methods are asked first. A name they
    // know stays with them even when the argument count is wrong, so the error is about the count
    // and not about an unknown member.
    if (type == kState &&
        FindValueMethod(kState, m_method, m_arguments.size(), &known) == nullptr && !known)
        return CheckStateMethod(check);
    if (type == kNode) return CheckNodeMethod(check);
    if (IsContainer(type) || IsCursor(type) || IsTable(type) || type == kFormat || type == kDNode ||
        type == kState)
        return CheckValueMethod(check);
    RaiseError(kUnknownMember, m_methodBegin, m_end, TypeText(type) + "::" + m_method, "");
}

void CMethodCall::CheckStrMethod(CCheck& check)
{
    struct SMethod {
        const char* name;
        SSignature signature;  // kinds # and t for the parameters
        EStrMethod method;
        bool changes;
    };
    // In the signatures `#` is a number used as a position or length and `t` a text or char; the
    // last number is the fewest arguments allowed. substr with "##" and 1 thus takes a position
    // and an optional length. size and length are two names of one method. The last field marks
    // the methods that change the object.
    static const SMethod kMethods[] = {
        {"size", {'u', "", 0}, EStrMethod::Size, false},
        {"length", {'u', "", 0}, EStrMethod::Size, false},
        {"empty", {'b', "", 0}, EStrMethod::Empty, false},
        {"substr", {'s', "##", 1}, EStrMethod::Substr, false},
        {"find", {'u', "t#", 1}, EStrMethod::Find, false},
        {"rfind", {'u', "t#", 1}, EStrMethod::RFind, false},
        {"replace", {'s', "##t", 3}, EStrMethod::Replace, true},
        {"insert", {'s', "#t", 2}, EStrMethod::Insert, true},
        {"erase", {'s', "##", 1}, EStrMethod::Erase, true},
        {"append", {'s', "t", 1}, EStrMethod::Append, true},
        {"clear", {'v', "", 0}, EStrMethod::Clear, true},
    };
    for (const SMethod& method : kMethods) {
        if (m_method != method.name) continue;
        if (!AcceptsCount(method.signature, m_arguments.size()))
            RaiseError(kWrongArgumentCount, m_begin, m_end, "str::" + m_method, "");
        for (std::size_t i = 0; i < m_arguments.size(); ++i)
            CheckArgument(method.signature, i, *m_arguments[i], kStr);
        // A changing method works on the variable's own text through StrPlace, so a temporary and
        // a constant are both refused here.
        if (method.changes) {
            if (!m_object->IsLValue())
                RaiseError(kReferenceRequired, m_object->Begin(), m_object->End(), "", "");
            if (m_object->IsConstLValue())
                RaiseError(kOperatorOnConst, m_methodBegin, m_end, m_method, "str");
            if (!m_object->IsLocalLValue()) check.MarkSideEffect();
        }
        m_strMethod = method.method;
        m_type = ResultType(method.signature, kStr);
        return;
    }
    RaiseError(kUnknownMember, m_methodBegin, m_end, "str::" + m_method, "");
}

void CMethodCall::CheckStateMethod(CCheck& check)
{
    // State methods are found by name alone, as there are no forms to choose between; the argument
    // count is tested afterwards.
    m_stateMethod = FindStateMethod(m_method);
    if (m_stateMethod == nullptr)
        RaiseError(kUnknownMember, m_methodBegin, m_end, "State::" + m_method, "");
    const SSignature& signature = m_stateMethod->signature;
    if (!AcceptsCount(signature, m_arguments.size()))
        RaiseError(kWrongArgumentCount, m_begin, m_end, "xState." + m_method, "");
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        CheckArgument(signature, i, *m_arguments[i], kState);
    if (m_stateMethod->changes) check.MarkSideEffect();
    m_type = ResultType(signature, kState);
}

void CMethodCall::CheckNodeMethod(CCheck& check)
{
    bool known = false;
    // The entry stays in the node, so a run does not search for it. `known` is tested first below,
    // because an unknown name and a wrong count both leave the pointer null.
    m_nodeMethod = FindNodeMethod(m_method, m_arguments.size(), &known);
    if (!known) RaiseError(kUnknownMember, m_methodBegin, m_end, "node::" + m_method, "");
    if (m_nodeMethod == nullptr)
        RaiseError(kWrongArgumentCount, m_begin, m_end, "node::" + m_method, "");
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        CheckArgument(m_nodeMethod->signature, i, *m_arguments[i], kNode);
    if (m_nodeMethod->changes) {
        // A constant variable is refused but a temporary is not, since its handle still leads to a
        // shared tree: n.parent().setLabel("x") changes the tree that n is in.
        if (m_object->IsConstLValue())
            RaiseError(kOperatorOnConst, m_methodBegin, m_end, m_method, "node");
        check.MarkSideEffect();  // trees are shared: a change may reach any holder
    }
    m_type = ResultType(m_nodeMethod->signature, kNode);
}

void CMethodCall::CheckValueMethod(CCheck& check)
{
    const uint8_t type = m_object->GetType();
    bool known = false;
    m_valueMethod = FindValueMethod(type, m_method, m_arguments.size(), &known);
    if (!known)
        RaiseError(kUnknownMember, m_methodBegin, m_end, TypeText(type) + "::" + m_method, "");
    if (m_valueMethod == nullptr)
        RaiseError(kWrongArgumentCount, m_begin, m_end, TypeText(type) + "::" + m_method, "");
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        CheckArgument(ValueMethodSignature(*m_valueMethod), i, *m_arguments[i], type);
    if (ValueMethodChanges(*m_valueMethod)) {
        if (!m_object->IsLValue())
            RaiseError(kReferenceRequired, m_object->Begin(), m_object->End(), "", "");
        if (m_object->IsConstLValue())
            RaiseError(kOperatorOnConst, m_methodBegin, m_end, m_method, TypeText(type));
        if (!m_object->IsLocalLValue()) check.MarkSideEffect();
    }
    // This mark does not depend on where the object lives: a method that acts on something besides
    // its object has a side effect even on a local variable.
    if (ValueMethodHasEffect(*m_valueMethod)) check.MarkSideEffect();
    // Lets Num read the count directly from the object, without an argument list and without a
    // boxed result.
    m_counts = ValueMethodCounts(*m_valueMethod) && m_arguments.empty();
    m_type = ValueMethodResult(*m_valueMethod, type);
}

// The arguments are evaluated before the object, so that nothing runs
// between taking a place and the caller's use of it.
itp::CVariable* CMethodCall::CallValue(SRun& run, itp::CVariable& result)
{
    const uint8_t type = m_object->GetType();
    std::vector<itp::CVariable> arguments;
    arguments.reserve(m_arguments.size());
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        arguments.push_back(
            BoxAs(*m_arguments[i], run, ValueMethodParameter(*m_valueMethod, type, i)));
    // The answer is either a place, or null with `result` filled. A variable is called through a
    // copy of its handle, which keeps the value alive during the call. A temporary object is kept
    // in m_held, because the place returned may lie inside it and is used after this function has
    // ended.
    if (m_object->IsLValue()) {
        const itp::CVariable object = *m_object->Ref(run);
        return CallValueMethod(*m_valueMethod, object, arguments, result, *run.core, m_begin,
                               m_end);
    }
    itp::CVariable& held = HeldAt(m_held, run);
    held = m_object->Value(run);
    return CallValueMethod(*m_valueMethod, held, arguments, result, *run.core, m_begin, m_end);
}

itp::CVariable* CMethodCall::Ref(SRun& run)
{
    // Just a value method that gives a place can be changed through its call, and IsLValue answers
    // by the same test. The base class deals with the rest.
    if (m_valueMethod == nullptr || !ValueMethodGivesPlace(*m_valueMethod)) return CNode::Ref(run);
    itp::CVariable unused = run.core->GetVoid();
    return CallValue(run, unused);
}

bool CMethodCall::IsLValue() const
{
    return m_valueMethod != nullptr && ValueMethodGivesPlace(*m_valueMethod);
}

// An element of a container is as constant and as local as its container;
// a cursor may point into any container.
bool CMethodCall::IsConstLValue() const
{
    return IsLValue() && IsContainer(m_object->GetType()) && m_object->IsConstLValue();
}

bool CMethodCall::IsLocalLValue() const
{
    return IsLValue() && IsContainer(m_object->GetType()) && m_object->IsLocalLValue();
}

void CMethodCall::CallNode(SRun& run, SNodeResult& result)
{
    SNodeArguments arguments;
    arguments.count = m_arguments.size();
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        // The parameter letter chooses the array and not the argument's type, so that the value
        // stands where Dispatch will read it. Letters other than s and N stand for numbers and
        // bools.
        switch (m_nodeMethod->signature.parameters[i]) {
        case 's':
            arguments.texts[i] = &m_arguments[i]->Str(run);
            break;
        case 'N':
            arguments.nodes[i] = m_arguments[i]->NodeOf(run);
            break;
        default:
            arguments.numbers[i] = m_arguments[i]->Num(run);
            break;
        }
    }
    // Operations without a result leave the number untouched, and Num converts it afterwards, so
    // it needs a defined value.
    result.number = MakeInt(0, kInt);
    // An lvalue is called on its own handle (detach counts the handles on a tree).
    if (m_object->IsLValue()) {
        CallNodeMethod(m_object->NodePlace(run)->m_node, *m_nodeMethod, arguments, result, m_begin,
                       m_end);
        return;
    }
    ScriptNode object = m_object->NodeOf(run);
    CallNodeMethod(object, *m_nodeMethod, arguments, result, m_begin, m_end);
}

ScriptNode CMethodCall::NodeOf(SRun& run)
{
    GuardStack();
    if (m_valueMethod != nullptr) {
        itp::CVariable result = run.core->GetVoid();  // replaced by a result, never changed
        const itp::CVariable* place = CallValue(run, result);
        return static_cast<CNodeValue*>((place != nullptr ? *place : result).GetValue())->m_node;
    }
    if (m_nodeMethod == nullptr) return CNode::NodeOf(run);
    // The text target is set although a node is wanted, as the operations with a text result write
    // through this pointer without testing it.
    SNodeResult result{MakeInt(0, kInt), &Scratch(run), ScriptNode::npos};
    CallNode(run, result);
    return result.node;
}

bool CMethodCall::IsTokenText() const
{
    return m_stateMethod != nullptr && m_stateMethod->method == EStateMethod::Str &&
           m_arguments.empty();
}

// Code can run without a parse state. Using `xState` is then an error at this call, and callers
// get a reference that they need not test.
morva::CMV_ParseStateAbs<char>& CMethodCall::StateOf(CInterpreterCore& core) const
{
    morva::CMV_ParseStateAbs<char>* state = core.GetState();
    if (state == nullptr)
        RaiseError(kWrongStateUse, m_begin, m_end, "", "", std::string(": no parse state"));
    return *state;
}

// The token's text, read in place, costs no string.
std::string_view CMethodCall::View(SRun& run)
{
    // Other methods build a text that the view then refers to. For the token the view points into
    // the input itself, so it holds just until the state moves on.
    if (!IsTokenText()) return Str(run);
    return TokenView(State(run));
}

void CMethodCall::CallState(SRun& run, SNum& number, std::string& text)
{
    morva::CMV_ParseStateAbs<char>& state = State(run);
    // Output written so far goes where it belonged before the run changes.
    if (m_stateMethod->changes) run.core->FlushOutput();
    SStateArguments arguments;
    arguments.count = m_arguments.size();
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        // Texts are copied into the argument list here, while the node methods borrow them from
        // their expressions.
        if (m_stateMethod->signature.parameters[i] == 's')
            arguments.texts[i] = m_arguments[i]->Str(run);
        else
            arguments.numbers[i] = m_arguments[i]->Num(run);
    }
    number = MakeInt(0, kInt);
    CallStateMethod(state, *m_stateMethod, arguments, number, text);
}

// Does the work of CallState for arguments that have been evaluated already. Unlike CallState it
// does not flush the output first.
void CMethodCall::AskState(CInterpreterCore& core, const SStateArguments& arguments, SNum& number,
                           std::string& text) const
{
    morva::CMV_ParseStateAbs<char>& state = StateOf(core);
    number = MakeInt(0, kInt);
    CallStateMethod(state, *m_stateMethod, arguments, number, text);
}

SNum CMethodCall::Num(SRun& run)
{
    GuardStack();
    // The short way for a plain count on a variable. A temporary object takes the general way
    // below, as it has to be held during the call.
    if (m_counts && m_object->IsLValue())
        return Convert(ValueMethodCount(*m_valueMethod, *m_object->Ref(run)), m_type);
    if (m_valueMethod != nullptr) {
        itp::CVariable result = run.core->GetVoid();  // replaced by a result, never changed
        const itp::CVariable* place = CallValue(run, result);
        return NumOfVariable(place != nullptr ? *place : result, m_type);
    }
    if (m_nodeMethod != nullptr) {
        SNodeResult result{MakeInt(0, kInt), &Scratch(run), ScriptNode::npos};
        CallNode(run, result);
        return Convert(result.number, m_type);
    }
    if (m_stateMethod != nullptr) {
        SNum number;
        CallState(run, number, Scratch(run));
        return Convert(number, m_type);
    }
    const std::string& text = m_object->Str(run);
    switch (m_strMethod) {
    case EStrMethod::Size:
        return MakeInt(static_cast<int64_t>(text.size()), kUInt);
    case EStrMethod::Empty:
        return MakeBool(text.empty());
    case EStrMethod::Find:
    case EStrMethod::RFind: {
        CNode& pattern = *m_arguments[0];
        std::size_t found;
        const bool reverse = m_strMethod == EStrMethod::RFind;
        // Without an argument find starts at 0 and rfind at the end. A given position is read as
        // an unsigned 32-bit number, so -1 becomes 4294967295. In a shorter text that is past the
        // end: find then fails, and rfind starts from the end.
        const std::size_t from =
            m_arguments.size() > 1
                ? static_cast<std::size_t>(Convert(m_arguments[1]->Num(run), kUInt).i)
                : (reverse ? std::string::npos : 0);
        if (pattern.GetType() == kChar) {
            const char c = static_cast<char>(pattern.Num(run).i);
            found = reverse ? text.rfind(c, from) : text.find(c, from);
        } else {
            const std::string& p = pattern.Str(run);
            found = reverse ? text.rfind(p, from) : text.find(p, from);
        }
        return MakeInt(found == std::string::npos ? kNotFound : static_cast<int64_t>(found), kUInt);
    }
    default:
        return CNode::Num(run);
    }
}

// Also runs methods without a result: Value calls it for a void type and drops the text. The
// changing str methods return the variable's own text, so s.append(t) yields s as it is after the
// change, while substr builds its part in the scratch buffer.
const std::string& CMethodCall::Str(SRun& run)
{
    GuardStack();
    if (m_valueMethod != nullptr) {
        itp::CVariable result = run.core->GetVoid();  // replaced by a result, never changed
        const itp::CVariable* place = CallValue(run, result);
        std::string& text = Scratch(run);
        if (m_type == kStr)
            text = static_cast<CStrValue*>((place != nullptr ? *place : result).GetValue())->m_text;
        return text;
    }
    if (m_nodeMethod != nullptr) {
        std::string& text = Scratch(run);
        SNodeResult result{MakeInt(0, kInt), &text, ScriptNode::npos};
        CallNode(run, result);
        return text;
    }
    if (IsTokenText()) {
        std::string& text = Scratch(run);
        const std::string_view token = View(run);
        text.assign(token.data(), token.size());
        return text;
    }
    if (m_stateMethod != nullptr) {
        SNum number;
        std::string& text = Scratch(run);
        CallState(run, number, text);
        return text;
    }
    try {
        if (m_strMethod == EStrMethod::Substr) {
            const std::string& text = m_object->Str(run);
            const auto pos = static_cast<std::size_t>(Position(*m_arguments[0], run));
            const std::size_t n = m_arguments.size() > 1
                                      ? static_cast<std::size_t>(Position(*m_arguments[1], run))
                                      : std::string::npos;
            // A negative start has become a huge size_t and fails here like one past the end. A
            // start equal to the size is allowed and gives an empty text. A length of -1 equals
            // npos and so takes the rest of the text.
            if (pos > text.size()) throw std::out_of_range("substr");
            std::string& buffer = Scratch(run);
            buffer.assign(text, pos, n);
            return buffer;
        }
        std::string& target = m_object->StrPlace(run)->m_text;
        auto at = [&](std::size_t i) {
            return static_cast<std::size_t>(Position(*m_arguments[i], run));
        };
        auto textArgument = [&](std::size_t i) -> std::string {
            CNode& argument = *m_arguments[i];
            if (argument.GetType() == kChar)
                return std::string(1, static_cast<char>(argument.Num(run).i));
            return argument.Str(run);
        };
        switch (m_strMethod) {
        case EStrMethod::Replace: {
            const std::size_t pos = at(0);
            const std::size_t n = at(1);
            // textArgument returns a copy, so s.replace(0, 1, s) does not read from the text it is
            // changing.
            const std::string text = textArgument(2);
            // The final size is tested before the change. With 10 bytes, pos 8 and n 5, replace
            // can remove just 2, so 8 bytes remain and the new text is added to those. A pos past
            // the end removes nothing here, and replace itself then throws.
            const std::size_t removed = pos <= target.size() ? std::min(n, target.size() - pos) : 0;
            CheckValueSize(target.size() - removed, text.size(), m_begin, m_end);
            target.replace(pos, n, text);
            break;
        }
        case EStrMethod::Insert: {
            const std::size_t pos = at(0);
            const std::string text = textArgument(1);
            CheckValueSize(target.size(), text.size(), m_begin, m_end);
            target.insert(pos, text);
            break;
        }
        case EStrMethod::Erase: {
            const std::size_t pos = at(0);
            // Without a second argument the rest of the text goes. A position past the end makes
            // erase throw.
            target.erase(pos, m_arguments.size() > 1 ? at(1) : std::string::npos);
            break;
        }
        case EStrMethod::Append:
            if (m_arguments[0]->GetType() == kChar) {
                const auto c = static_cast<char>(m_arguments[0]->Num(run).i);
                CheckValueSize(target.size(), 1, m_begin, m_end);
                target.push_back(c);
            } else {
                const std::string& text = m_arguments[0]->Str(run);
                CheckValueSize(target.size(), text.size(), m_begin, m_end);
                target.append(text);
            }
            break;
        case EStrMethod::Clear:
            target.clear();
            break;
        default:
            break;
        }
        return target;
    } catch (const std::out_of_range&) {
        // The range errors of std::string, and the one thrown for substr, become a script error
        // that covers the whole call.
        RaiseError(kIndexOutOfRange, m_begin, m_end, "", "");
    }
}

itp::CVariable CMethodCall::Value(SRun& run)
{
    GuardStack();
    if (m_valueMethod != nullptr) {
        itp::CVariable result = run.core->GetVoid();
        const itp::CVariable* place = CallValue(run, result);
        return place != nullptr ? *place : result;
    }
    if (m_type == kVoid) {
        (void)Str(run);
        return run.core->GetVoid();
    }
    return CNode::Value(run);
}

CFormatNew::CFormatNew(int32_t begin, int32_t end, NodePtr source)
    : CNode(begin, end), m_source(std::move(source))
{}

void CFormatNew::Check(CCheck& check)
{
    GuardStack();
    m_source->Check(check);
    const uint8_t type = m_source->GetType();
    if (type != kStr && type != kFormat)
        RaiseError(kCannotConvert, m_begin, m_end, TypeText(type), TypeText(kFormat));
    m_type = kFormat;
}

itp::CVariable CFormatNew::Value(SRun& run)
{
    GuardStack();
    if (m_source->GetType() == kStr)
        return itp::CVariable(new CFormatValue(m_source->Str(run), m_begin, m_end), false);
    // A format made from another one is a clone, so feeding the new one leaves the source
    // unchanged.
    return itp::CVariable(m_source->Value(run).GetValue()->Clone(), false);
}

CSubscript::CSubscript(int32_t begin, int32_t end, NodePtr object, NodePtr index)
    : CNode(begin, end), m_object(std::move(object)), m_index(std::move(index))
{}

void CSubscript::Check(CCheck& check)
{
    GuardStack();
    m_object->Check(check);
    // An element is taken from the object's own handle.
    if (const auto* name = NodeCast<const CName>(m_object.get())) name->MarkPlaced(check);
    m_index->Check(check);
    const uint8_t type = m_object->GetType();
    m_container = IsContainer(type);
    if (m_container) {
        // Maps are indexed by a str and the other containers by an int. A str is handled further
        // down and yields a char that can be read but not assigned.
        RequireConvertible(*m_index, IsMap(type) ? kStr : kInt);
        if (IsMap(type)) {
            // m[k] inserts a default element when k is absent, as in C++.
            if (m_object->IsConstLValue())
                RaiseError(kOperatorOnConst, m_begin, m_end, "[]", TypeText(type));
            // Since a missing key is inserted, even reading m[k] counts as a change, and a map
            // that is not local marks the side effect.
            if (m_object->IsLValue() && !m_object->IsLocalLValue()) check.MarkSideEffect();
        }
        m_type = ElementType(type);
        return;
    }
    if (type != kStr)
        RaiseError(kSubscriptNotApplicable, m_begin, m_end, TypeText(m_object->GetType()), "");
    RequireConvertible(*m_index, kInt);
    m_type = kChar;
}

// The index is evaluated before the container, so that nothing runs between
// taking the element and the caller's use of it. A key is copied into the
// node's own buffer (its capacity is kept: a lookup allocates nothing).
itp::CVariable* CSubscript::Ref(SRun& run)
{
    GuardStack();
    if (!m_container) return CNode::Ref(run);
    const bool map = IsMap(m_object->GetType());
    std::string& key = Scratch(run);
    int64_t index = 0;
    if (map) {
        const std::string_view text = m_index->View(run);
        key.assign(text.data(), text.size());
    } else {
        index = Position(*m_index, run);
    }
    const itp::CVariable* object = nullptr;
    // An element of a variable is taken from the variable's own container. The container of a
    // temporary is kept in m_held, or the returned pointer would lead into a container that is
    // already gone.
    if (m_object->IsLValue()) {
        object = m_object->Ref(run);
    } else {
        itp::CVariable& held = HeldAt(m_held, run);
        held = m_object->Value(run);
        object = &held;
    }
    return map ? MapElement(*object, key) : VectorElement(*object, index, m_begin, m_end);
}

itp::CVariable CSubscript::Value(SRun& run)
{
    if (!m_container) return CNode::Value(run);
    return *Ref(run);
}

const std::string& CSubscript::Str(SRun& run)
{
    if (!m_container) return CNode::Str(run);
    std::string& buffer = Scratch(run);
    // Copied out, so that the text returned does not depend on the element staying in its
    // container.
    buffer = static_cast<CStrValue*>(Ref(run)->GetValue())->m_text;
    return buffer;
}

ScriptNode CSubscript::NodeOf(SRun& run)
{
    if (!m_container) return CNode::NodeOf(run);
    return static_cast<CNodeValue*>(Ref(run)->GetValue())->m_node;
}

SNum CSubscript::Num(SRun& run)
{
    GuardStack();
    if (m_container) return NumOfVariable(*Ref(run), m_type);
    const std::string& text = m_object->Str(run);
    const int64_t index = Position(*m_index, run);
    // The sign is tested before the cast, which would turn -1 into a huge number. An index equal
    // to the size is refused too: "abc" has the indexes 0 to 2.
    if (index < 0 || static_cast<std::size_t>(index) >= text.size())
        RaiseError(kIndexOutOfRange, m_begin, m_end, "", "", std::to_string(index));
    // The byte is read as unsigned, so 0xE4 goes into MakeInt as 228 and not as the -28 that a
    // signed char would give.
    return MakeInt(static_cast<unsigned char>(text[static_cast<std::size_t>(index)]), kChar);
}

// ---- the waiting assignment ------------------------------------------------------

CPendingAssign::CPendingAssign(std::shared_ptr<const std::string> text, int32_t begin, int32_t end,
                               NodePtr target, CInterpreterCore& core)
    : CNode(begin, end), m_text(std::move(text)), m_target(std::move(target)), m_core(core)
{}

// Works with and without a returned value. While none has arrived just the target is tested; once
// there is one, its type must convert to the target's.
void CPendingAssign::Check(CCheck& check)
{
    m_target->Check(check);
    CheckChangeable(*m_target, check);
    m_type = m_target->GetType();
    if (!IsNum(m_type) && m_type != kStr && m_type != kNode)
        RaiseOperands("=", m_type, m_returned ? m_returned->GetValType() : kUndefined, *this);
    if (m_returned && !itp::IsConvertible(m_returned->GetValType(), m_type))
        RaiseError(kCannotConvert, m_begin, m_end, TypeText(m_returned->GetValType()),
                   TypeText(m_type));
}

itp::CVariable CPendingAssign::CheckTypes(itp::CScopeBase* scope, int32_t)
{
    // Nothing is assigned here. The caller gets a default value of the target's type, which shows
    // the type this assignment will yield.
    CCheck check(scope, m_core);
    Check(check);
    return itp::CVariable(MakeDefaultValue(m_type), false);
}

itp::CVariable CPendingAssign::Eval(itp::CScopeBase* scope)
{
    CCheck check(scope, m_core);
    Check(check);  // names of the chain may differ from those at check time
    SRun run(scope, &m_core, m_core.GetCallDepth());
    itp::CVariable* target = m_target->Ref(run);
    // Without a returned value the target is handed back unchanged.
    if (!m_returned) return *target;
    // The value is converted into a copy of its own before it is stored, so the target does not
    // share it with its source. The static type then decides which of the three places is written.
    const itp::CVariable value = MakeConvertedCopy(*m_returned, m_type, m_begin);
    CNode& name = *m_target;
    if (m_type == kStr)
        name.StrPlace(run)->m_text = static_cast<CStrValue*>(value.GetValue())->m_text;
    else if (m_type == kNode)
        name.NodePlace(run)->m_node = static_cast<CNodeValue*>(value.GetValue())->m_node;
    else
        name.NumPlace(run)->m_num = static_cast<CNumValue*>(value.GetValue())->m_num;
    return *target;
}

void CPendingAssign::Print(int32_t, std::ostream& out, SPrintIndent&, int32_t)
{
    // Prints the assignment as it was written: begin and end are byte offsets into the script
    // text, which this node shares.
    out.write(m_text->data() + m_begin, m_end - m_begin);
}

// ---- statements ----------------------------------------------------------------

CExprStatement::CExprStatement(NodePtr expression)
    : CStatement(expression->Begin(), expression->End()), m_expression(std::move(expression))
{}

SReturn CExprStatement::CheckStatement(CCheck& check)
{
    // The expression's type is not looked at, as its value is dropped. The empty result says that
    // this statement returns nothing from the code.
    m_expression->Check(check);
    return {};
}

EFlow CExprStatement::Exec(SRun& run)
{
    Discard(*m_expression, run);
    return EFlow::Normal;
}

CDecl::CDecl(int32_t begin, int32_t end, uint8_t type, bool isConst, std::string name,
             // The fields in the order of the declaration's text.
             // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
             int32_t nameId, int32_t nameBegin, int32_t nameEnd, NodePtr init)
    : CStatement(begin, end),
      m_declType(type),
      m_isConst(isConst),
      m_name(std::move(name)),
      m_nameId(nameId),
      m_nameBegin(nameBegin),
      m_nameEnd(nameEnd),
      m_init(std::move(init))
{}

SReturn CDecl::CheckStatement(CCheck& check)
{
    if (!IsNum(m_declType) && m_declType != kStr && m_declType != kNode && !IsHeapKind(m_declType))
        RaiseError(kNotImplemented, m_begin, m_nameBegin, "", "", TypeText(m_declType));
    if (m_init != nullptr) {
        // The initial value is checked before the name is declared, so in `int x = x;` the x on
        // the right is an outer variable or unknown.
        m_init->Check(check);
        RequireConvertible(*m_init, m_declType);
    }
    m_slot = check.Declare(m_nameId, m_name, m_declType, m_isConst, m_nameBegin, m_nameEnd).slot;
    // A variable at the top level of code outside a function also becomes a member of the scope,
    // where lookups by name can find it. It holds a default value until Exec puts the real one
    // there.
    m_topLevel = check.IsTopLevel() && !check.function;
    if (m_topLevel) {
        itp::CVariable member(MakeDefaultValue(m_declType), m_isConst);
        member.SetIsMember(true);
        try {
            check.scope->AddMember(m_name, member);
        } catch (itp::CICppError& error) {
            // AddMember is not given a position, so the error gets that of the name before it
            // travels on.
            error.SetStartPos(m_nameBegin);
            error.SetEndPos(m_nameEnd);
            throw;
        }
    }
    m_type = kVoid;
    return {};
}

EFlow CDecl::Exec(SRun& run)
{
    itp::CVariable& slot = run.frame[m_slot];
    itp::CValueBase* value = slot.GetValue();
    // The old value may be overwritten when this slot is its sole holder, which saves an
    // allocation each time a loop passes the declaration. When something else still holds it, the
    // slot gets a new object and the other holder keeps the old value.
    const bool reuse = value->GetRefCount() == 1 && value->GetType() == m_declType;
    if (IsHeapKind(m_declType)) {
        // A copy of the initial value; never shared with the variable it came from.
        slot = m_init != nullptr ? BoxAs(*m_init, run, m_declType)
                                 : itp::CVariable(MakeDefaultValue(m_declType), m_isConst);
        slot.SetConst(m_isConst);
    } else if (m_declType == kNode) {
        // `node n;` is a new tree of its own; `node n = m;` a second handle on m's node.
        ScriptNode node = m_init != nullptr ? m_init->NodeOf(run) : ScriptNode();
        if (reuse)
            static_cast<CNodeValue*>(value)->m_node = node;
        else
            slot = itp::CVariable(new CNodeValue(node), m_isConst);
    } else if (m_declType == kStr) {
        if (m_init != nullptr) {
            const std::string_view text = m_init->View(run);
            if (reuse)
                static_cast<CStrValue*>(value)->m_text.assign(text.data(), text.size());
            else
                slot = itp::CVariable(new CStrValue(std::string(text)), m_isConst);
        } else if (reuse) {
            static_cast<CStrValue*>(value)->m_text.clear();
        } else {
            slot = itp::CVariable(new CStrValue(), m_isConst);
        }
    } else {
        // A number without an initial value starts at 0, where a local variable in C++ would be
        // indeterminate.
        const SNum number =
            m_init != nullptr ? Convert(m_init->Num(run), m_declType) : MakeInt(0, m_declType);
        if (reuse)
            static_cast<CNumValue*>(value)->m_num = number;
        else
            slot = itp::CVariable(new CNumValue(number), m_isConst);
    }
    if (m_topLevel) {
        // The member is made from the slot, so both are handles on one value and a change made
        // through the slot shows under the name in the scope.
        itp::CVariable member(slot);
        member.SetIsMember(true);
        run.scope->RemoveMember(m_name);  // a second run in the same scope replaces it
        run.scope->AddMember(m_name, member);
    }
    return EFlow::Normal;
}

CBlock::CBlock(int32_t begin, int32_t end, std::vector<StatementPtr> statements)
    : CStatement(begin, end), m_statements(std::move(statements))
{}

SReturn CBlock::CheckStatement(CCheck& check)
{
    // Names declared inside end with the block. The return states of the statements are merged in
    // their order, so the total describes the block as a whole.
    check.OpenBlock();
    SReturn total;
    for (StatementPtr& statement : m_statements)
        MergeSequence(total, statement->CheckStatement(check));
    check.CloseBlock();
    return total;
}

EFlow CBlock::Exec(SRun& run)
{
    for (StatementPtr& statement : m_statements) {
        const EFlow flow = statement->Exec(run);
        // Break, continue and return all end the block here and go up unchanged, to the loop or
        // the caller that deals with them.
        if (flow != EFlow::Normal) return flow;
    }
    return EFlow::Normal;
}

namespace {

// Checks a substatement in a block of its own, as C++ does.
SReturn CheckSubstatement(CStatement& statement, CCheck& check)
{
    // Keeps the x of `if (c) int x = 1;` from being visible after the if.
    check.OpenBlock();
    const SReturn result = statement.CheckStatement(check);
    check.CloseBlock();
    return result;
}

}  // namespace

CIf::CIf(int32_t begin, int32_t end, NodePtr condition, StatementPtr then, StatementPtr otherwise)
    : CStatement(begin, end),
      m_condition(std::move(condition)),
      m_then(std::move(then)),
      m_else(std::move(otherwise))
{}

SReturn CIf::CheckStatement(CCheck& check)
{
    m_condition->Check(check);
    RequireConvertible(*m_condition, kBool);
    const SReturn a = CheckSubstatement(*m_then, check);
    // A missing else counts as a path that returns nothing, so `if (c) return 1;` alone is not a
    // return on every path.
    const SReturn b = m_else != nullptr ? CheckSubstatement(*m_else, check) : SReturn{};
    return MergeAlternatives(a, b);
}

EFlow CIf::Exec(SRun& run)
{
    if (AsBool(m_condition->Num(run))) return m_then->Exec(run);
    return m_else != nullptr ? m_else->Exec(run) : EFlow::Normal;
}

CLoop::CLoop(int32_t begin, int32_t end, EKind kind, StatementPtr init, NodePtr condition,
             NodePtr step, StatementPtr body)
    : CStatement(begin, end),
      m_kind(kind),
      m_init(std::move(init)),
      m_condition(std::move(condition)),
      m_step(std::move(step)),
      m_body(std::move(body))
{}

SReturn CLoop::CheckStatement(CCheck& check)
{
    // This block surrounds the whole loop, so a variable declared by the init part is known to
    // condition, step and body and ends with the loop. The body gets a further block of its own.
    check.OpenBlock();
    if (m_init != nullptr) (void)m_init->CheckStatement(check);
    if (m_condition != nullptr) {
        m_condition->Check(check);
        RequireConvertible(*m_condition, kBool);
    }
    if (m_step != nullptr) m_step->Check(check);
    // Raised around the body alone, which is where break and continue are accepted. It is a
    // counter and not a flag, so the end of an inner loop does not make the outer one look
    // finished.
    ++check.loopDepth;
    SReturn body = CheckSubstatement(*m_body, check);
    --check.loopDepth;
    check.CloseBlock();
    if (m_kind != EKind::DoWhile && body.ret == EReturnState::EveryPath)
        body.ret = EReturnState::SomePaths;  // the body may never run
    return body;
}

EFlow CLoop::Exec(SRun& run)
{
    if (m_init != nullptr) (void)m_init->Exec(run);
    for (;;) {
        // One routine serves the loop kinds. A loop without a condition goes on until break or
        // return; a DoWhile must have one, as the test after the body reads it without asking.
        if (m_kind != EKind::DoWhile && m_condition != nullptr && !AsBool(m_condition->Num(run)))
            break;
        const EFlow flow = m_body->Exec(run);
        // Continue needs no case of its own: it has already ended the body and goes on to the test
        // or step below, as in C++.
        if (flow == EFlow::Break) break;
        if (flow == EFlow::Return) return flow;
        if (m_kind == EKind::DoWhile && !AsBool(m_condition->Num(run))) break;
        if (m_step != nullptr) Discard(*m_step, run);
        // Reached when another pass may follow; a break, a return or a failed test leaves the loop
        // before it.
        run.core->CountPass(m_begin, m_end);
    }
    return EFlow::Normal;
}

SReturn CJump::CheckStatement(CCheck& check)
{
    // loopDepth is 0 when no loop body surrounds the statement. Both jumps share this test and
    // differ just in the error.
    if (check.loopDepth == 0)
        RaiseError(m_flow == EFlow::Break ? kBreakOutsideLoop : kContinueOutsideLoop, m_begin,
                   m_end, "", "");
    return {};
}

CReturn::CReturn(int32_t begin, int32_t end, NodePtr value)
    : CStatement(begin, end), m_value(std::move(value))
{}

SReturn CReturn::CheckStatement(CCheck& check)
{
    m_direct = EDirect::None;
    if (m_value == nullptr) return {};
    m_value->Check(check);
    const uint8_t type = m_value->GetType();
    m_valueType = type;
    // A result can go straight to the caller when the function's declared result and the value are
    // both numbers, or both texts. Other pairs, such as a char returned from a str function, take
    // the boxed way.
    if (check.function && IsNum(check.functionResult) && IsNum(type)) m_direct = EDirect::Number;
    if (check.function && check.functionResult == kStr && type == kStr) m_direct = EDirect::Text;
    // `return f();` with a void f hands back no value and is reported like a bare return.
    if (m_value->GetType() == kVoid) return {};
    return SReturn{EReturnState::EveryPath, m_value->GetType(), m_begin};
}

EFlow CReturn::Exec(SRun& run)
{
    // A function's number or text goes straight to its caller's place,
    // converted to the declared result kind as a boxed copy would be.
    if (m_direct == EDirect::Number && run.text != nullptr) {
        // Converts twice, first to the static type of the expression and then to the function's
        // result type, so the number passes through the same two kinds as a boxed one. A set
        // run.text marks a run that accepts direct results, for numbers too.
        run.number = Convert(Convert(m_value->Num(run), m_valueType), run.resultType);
        run.direct = true;
        return EFlow::Return;
    }
    if (m_direct == EDirect::Text && run.text != nullptr) {
        const std::string_view text = m_value->View(run);
        run.text->assign(text.data(), text.size());
        // Tells the caller that the result stands in its own place and that run.result was not
        // set.
        run.direct = true;
        return EFlow::Return;
    }
    if (m_value != nullptr) {
        const uint8_t type = m_value->GetType();
        // Values of these types are boxed afresh by BoxAs in their static type; a value of another
        // type is passed on as the variable its expression yields.
        if (IsNum(type) || type == kStr || type == kNode || IsHeapKind(type))
            run.result = BoxAs(*m_value, run, type);
        else
            run.result = m_value->Value(run);
    } else {
        // A bare `return` hands back no value, but it ends its code all the
        // same, and with it the grammar's chain the code stands in.
        run.result = run.core->GetVoid();
    }
    return EFlow::Return;
}

}  // namespace ival

// The compiler of checked function bodies into slot code, and its loop.
// The entry points are CSlotCode::Compile and CSlotCode::Run; everything
// else here is private. The compiler walks the checked tree once: each
// expression leaves its number in a slot (a local's own slot, a constant
// folded into the operation that reads it, or a temporary taken above the
// text's own slots and given back when the expression is done), and each
// construct it does not know makes the whole body stay a tree.
#include "ivalrun/slotcode.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <optional>
#include <sstream>
#include <typeinfo>

#include "interpreter/cpp_helper.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/errors.h"
#include "ivalrun/format.h"
#include "ivalrun/nodes.h"
#include "ivalrun/statemethods.h"
#include "ivalrun/values.h"
#include "ivalrun/valuemethods.h"
#include "runtime/pstateabs.h"

namespace ival {

namespace {

std::atomic<bool> g_slotCodeEnabled{true};
// The list a test asked for of the bodies that stay trees, or null.
std::atomic<std::vector<std::string>*> g_treeBodies{nullptr};
// The list a test asked for of the pieces compiled bodies leave to the tree, or null.
std::atomic<std::vector<std::string>*> g_treePieces{nullptr};

// Takes the lines of the body `text` off `list` (ListTreeBodyInto's lines).
void UnlistFrom(std::vector<std::string>& list, const std::string& text)
{
    // The text as ListTreeBody folds it, after the reason's colon.
    std::vector<std::string> folded;
    ListTreeBodyInto(folded, "", text);
    const std::string tail = folded.front();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&tail](const std::string& line) {
                                  return line.size() >= tail.size() &&
                                         line.compare(line.size() - tail.size(), tail.size(),
                                                      tail) == 0;
                              }),
               list.end());
}

// A 32-bit int as the int kind holds it.
inline SNum IntOf(int64_t value)
{
    SNum number;
    number.type = kInt;
    number.i = static_cast<int32_t>(static_cast<uint32_t>(value));
    return number;
}

// An argument as its parameter's kind `to`, as Convert gives it: an integer
// handed to an int parameter (a container's size to a depth) is converted
// here, without ConvertKind's call.
[[gnu::always_inline]] inline SNum ParameterValue(SNum number, uint8_t to)
{
    if (number.type == to) return number;
    if (to == kInt && !IsFloating(number.type)) return IntOf(number.i);
    return ConvertKind(number, to);
}

// The comparison `op` of two texts whose std::string::compare gave `order`,
// as the tree's comparison computes it.
inline SNum CompareOrder(EOp op, int order)
{
    return Compute(op, IntOf(order < 0 ? -1 : (order > 0 ? 1 : 0)), IntOf(0), kInt, 0, 0);
}

// Whether `op` runs code of its own (a call, or a piece left to the tree),
// which may name and change any variable, the code's slots included.
// Whether the operation, when it runs, always finds the vector it names
// through its handle and keeps it there (the loop's ElementMethod of a
// vector's size or last number): the first such operation may take the
// vector without reading the handle (a handle slot of -2 - slot).
bool AlwaysHoldsVector(const SSlotOp& op)
{
    return op.code == ESlotOp::ElementMethod && op.c != 1 && (op.c != 0 || op.kind == kUInt);
}

bool IsJump(const SSlotOp& op)
{
    return op.code == ESlotOp::Jump || op.code == ESlotOp::JumpIf || op.code == ESlotOp::JumpIfNot;
}

bool RunsOtherCode(const SSlotOp& op)
{
    switch (op.code) {
    case ESlotOp::Call:
    case ESlotOp::CallText:
    case ESlotOp::CallWithTexts:
    case ESlotOp::ReturnCallText:
    case ESlotOp::TreeRun:
    case ESlotOp::TreeNum:
    case ESlotOp::TreeText:
    case ESlotOp::TreeDecl:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool SlotCodeEnabled() { return g_slotCodeEnabled.load(std::memory_order_relaxed); }
void EnableSlotCode(bool enabled) { g_slotCodeEnabled.store(enabled, std::memory_order_relaxed); }

bool IsParameterValue(uint8_t kind) { return IsContainer(kind) || kind == kNode || kind == kDNode; }

bool TreeBodiesListed() { return g_treeBodies.load(std::memory_order_relaxed) != nullptr; }

void ListTreeBody(const std::string& reason, const std::string& text)
{
    if (std::vector<std::string>* list = g_treeBodies.load(std::memory_order_relaxed))
        ListTreeBodyInto(*list, reason, text);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): reason, then text
void ListTreeBodyInto(std::vector<std::string>& list, const std::string& reason,
                      const std::string& text)
{
    std::string line = reason + ":";
    bool blank = true;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank) line += ' ';
        blank = false;
        line += c;
    }
    if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(line);
}

void UnlistTreeBody(const std::string& text)
{
    if (std::vector<std::string>* list = g_treeBodies.load(std::memory_order_relaxed))
        UnlistFrom(*list, text);
    if (std::vector<std::string>* list = g_treePieces.load(std::memory_order_relaxed))
        UnlistFrom(*list, text);
}

bool TreePiecesListed() { return g_treePieces.load(std::memory_order_relaxed) != nullptr; }

void CSlotCode::ListTreePieces(const std::string& text) const
{
    std::vector<std::string>* list = g_treePieces.load(std::memory_order_relaxed);
    if (list == nullptr) return;
    for (const SSlotOp& op : m_ops) {
        if ((op.code != ESlotOp::TreeRun && op.code != ESlotOp::TreeNum &&
             op.code != ESlotOp::TreeText && op.code != ESlotOp::TreeDecl) ||
            op.node == nullptr)
            continue;
        const auto begin = static_cast<std::size_t>(std::max(op.node->Begin(), 0));
        const auto end =
            std::min(static_cast<std::size_t>(std::max(op.node->End(), 0)), text.size());
        // The piece folded as the body is, its blanks and line ends each run one blank.
        std::vector<std::string> piece;
        ListTreeBodyInto(piece, "", begin < end ? text.substr(begin, end - begin) : std::string());
        ListTreeBodyInto(*list, piece.front().substr(piece.front().size() > 1 ? 2 : 1), text);
    }
}

// The compiler: a friend of the node kinds it reads.
class CSlotCompiler {
public:
    // The compiler recurses along an expression. Where the thread's stack
    // runs low it leaves the rest to the tree, whose own nesting limits and
    // stack checks guard it, instead of running the stack out itself.
    static bool StackLow() { return utl::StackBytesLeft() < kCompileReserve; }
    static constexpr std::size_t kCompileReserve = std::size_t{32} * 1024;

    // The text's own slots, then its declared result kind, as Compile takes
    // them; `action`: the text is a code text run in the engine's scopes,
    // where a `return` hands a value to the grammar.
    // `values`: the slots of the parameters held in the frame of values.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CSlotCompiler(int32_t slots, uint8_t result, bool action,
                  const std::vector<int32_t>& values = {})
        : m_locals(slots),
          m_next(slots),
          m_top(slots),
          m_result(result),
          m_action(action),
          m_usesTexts(!values.empty()),  // the frame of values is counted as texts are
          m_values(values)
    {}

    bool Statements(const std::vector<StatementPtr>& statements)
    {
        return std::all_of(statements.begin(), statements.end(),
                           [this](const StatementPtr& statement) { return Statement(*statement); });
    }

    std::vector<SSlotOp> TakeOps() { return std::move(m_ops); }
    // The handles on vectors the operations name, by index from 0.
    int32_t HandleCount() const { return static_cast<int32_t>(m_handleNames.size()); }
    std::vector<std::string> TakeTexts() { return std::move(m_texts); }
    std::vector<std::vector<CSlotCode::SSpilled>> TakeSpills() { return std::move(m_spills); }
    std::vector<int32_t> TakeValues() { return std::move(m_values); }
    int32_t FrameSize() const { return m_top; }
    bool UsesTexts() const { return m_usesTexts; }
    // Why the text did not compile, when a refusal named it; else empty.
    const std::string& Reason() const { return m_reason; }

    // Whether a piece left to the tree reads and writes nothing but the
    // frame's locals, literals and the methods of those values: no variable of
    // the scope chain, no `xState` and no script function, which could see the
    // value a reference parameter is bound to while the call holds a copy.
    static bool NamesOnlyLocals(const CNode& node)
    {
        if (StackLow()) return false;  // too deep to look: it may
        if (NodeCast<const CLiteral>(&node) != nullptr) return true;
        if (const auto* name = NodeCast<const CName>(&node)) return name->m_kind == ENameKind::Slot;
        const auto all = [](const std::vector<NodePtr>& nodes) {
            return std::all_of(nodes.begin(), nodes.end(),
                               [](const NodePtr& each) { return NamesOnlyLocals(*each); });
        };
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return NamesOnlyLocals(*binary->m_left) && NamesOnlyLocals(*binary->m_right);
        if (const auto* unary = NodeCast<const CUnary>(&node))
            return NamesOnlyLocals(*unary->m_operand);
        if (const auto* step = NodeCast<const CIncDec>(&node))
            return NamesOnlyLocals(*step->m_target);
        if (const auto* assign = NodeCast<const CAssign>(&node))
            return NamesOnlyLocals(*assign->m_target) && NamesOnlyLocals(*assign->m_value);
        if (const auto* conditional = NodeCast<const CConditional>(&node))
            return NamesOnlyLocals(*conditional->m_condition) &&
                   NamesOnlyLocals(*conditional->m_yes) && NamesOnlyLocals(*conditional->m_no);
        if (const auto* method = NodeCast<const CMethodCall>(&node))
            return NamesOnlyLocals(*method->m_object) && all(method->m_arguments);
        return false;
    }

private:
    // Where an expression's text is: a text slot, or a constant (its index in m_texts).
    struct STextOperand {
        bool constant = false;
        int32_t k = -1;
        int32_t slot = -1;
    };
    // Where an expression's number is: a slot, or a constant folded in.
    struct SOperand {
        bool constant = false;
        SNum k{};
        int32_t slot = -1;
        uint8_t type = 0;
    };
    // The jumps of one loop waiting for their targets.
    struct SLoop {
        std::vector<std::size_t> breaks;
        std::vector<std::size_t> continues;
    };

    std::size_t Emit(const SSlotOp& op)
    {
        m_ops.push_back(op);
        return m_ops.size() - 1;
    }

    int32_t Here() const { return static_cast<int32_t>(m_ops.size()); }
    void Patch(std::size_t jump, int32_t target) { m_ops[jump].a = target; }
    int32_t Temp()
    {
        const int32_t slot = m_next++;
        m_top = std::max(m_top, m_next);
        return slot;
    }
    bool IsLocal(int32_t slot) const { return slot >= 0 && slot < m_locals; }

    // Whether evaluating `node` may write a slot of the text (assignments
    // and steps; a call cannot reach its caller's slots).
    static bool WritesLocals(const CNode& node)
    {
        if (StackLow()) return true;  // too deep to look: it may
        if (NodeCast<const CIncDec>(&node) != nullptr) return true;
        if (NodeCast<const CAssign>(&node) != nullptr) return true;
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return WritesLocals(*binary->m_left) || WritesLocals(*binary->m_right);
        if (const auto* unary = NodeCast<const CUnary>(&node))
            return WritesLocals(*unary->m_operand);
        if (const auto* conditional = NodeCast<const CConditional>(&node))
            return WritesLocals(*conditional->m_condition) || WritesLocals(*conditional->m_yes) ||
                   WritesLocals(*conditional->m_no);
        if (const auto* call = NodeCast<const CCall>(&node))
            return std::any_of(call->m_passes.begin(), call->m_passes.end(),
                               [](CCall::EPass pass) { return pass == CCall::EPass::Reference; }) ||
                   std::any_of(call->m_arguments.begin(), call->m_arguments.end(),
                               [](const NodePtr& argument) { return WritesLocals(*argument); });
        return MayChangeLocals(node);
    }

    // WritesLocals of a node kind it does not list: one that reads a local
    // runs as a piece of the tree that may change it (a text's method, a
    // reference argument), except a length or emptiness of a local text.
    static bool MayChangeLocals(const CNode& node)
    {
        if (const auto* method = NodeCast<const CMethodCall>(&node)) {
            const auto* name = NodeCast<const CName>(method->m_object.get());
            if (name != nullptr && method->m_arguments.empty() &&
                (method->m_method == "size" || method->m_method == "length" ||
                 method->m_method == "empty"))
                return false;
        }
        return NodeCast<const CName>(&node) == nullptr &&
               NodeCast<const CLiteral>(&node) == nullptr && ReadsSlots(node);
    }

    // A piece left to the tree that reads locals runs with them handed to
    // it in a frame of the tree's and handed back when it ends (a number
    // copied, a text moved, so that a long text costs no copy): `spill`
    // becomes the index of its list of slots plus one. False when it names
    // a local that cannot go over so (a reference, a node or a container).
    bool SpillFor(const CNode& node, int32_t& spill)
    {
        std::vector<CSlotCode::SSpilled> slots;
        if (!SpilledSlots(node, slots)) return false;
        const auto bySlot = [](const CSlotCode::SSpilled& x, const CSlotCode::SSpilled& y) {
            return x.slot < y.slot;
        };
        const auto sameSlot = [](const CSlotCode::SSpilled& x, const CSlotCode::SSpilled& y) {
            return x.slot == y.slot;
        };
        std::sort(slots.begin(), slots.end(), bySlot);
        slots.erase(std::unique(slots.begin(), slots.end(), sameSlot), slots.end());
        m_spills.push_back(std::move(slots));
        spill = static_cast<int32_t>(m_spills.size());
        return true;
    }

    // The locals `node` names (a parameter held as a number is read from
    // the frame of slots itself and not listed); false for a name or a node
    // kind that cannot go over, as ReadsSlots walks them.
    static bool SpilledSlots(const CNode& node, std::vector<CSlotCode::SSpilled>& slots)
    {
        if (StackLow()) return false;
        if (NodeCast<const CLiteral>(&node) != nullptr) return true;
        if (const auto* name = NodeCast<const CName>(&node)) {
            if (name->m_kind != ENameKind::Slot) return true;
            if (name->m_unboxed) return true;
            // A value of another kind lives in the activation's frame of values.
            if (!IsNum(name->GetType()) && name->GetType() != kStr) return true;
            slots.push_back({name->m_slot, name->GetType() == kStr, name->m_isConst});
            return true;
        }
        auto all = [&slots](const std::vector<NodePtr>& nodes) {
            return std::all_of(nodes.begin(), nodes.end(), [&slots](const NodePtr& each) {
                return SpilledSlots(*each, slots);
            });
        };
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return SpilledSlots(*binary->m_left, slots) && SpilledSlots(*binary->m_right, slots);
        if (const auto* unary = NodeCast<const CUnary>(&node))
            return SpilledSlots(*unary->m_operand, slots);
        if (const auto* step = NodeCast<const CIncDec>(&node))
            return SpilledSlots(*step->m_target, slots);
        if (const auto* assign = NodeCast<const CAssign>(&node))
            return SpilledSlots(*assign->m_target, slots) && SpilledSlots(*assign->m_value, slots);
        if (const auto* conditional = NodeCast<const CConditional>(&node))
            return SpilledSlots(*conditional->m_condition, slots) &&
                   SpilledSlots(*conditional->m_yes, slots) &&
                   SpilledSlots(*conditional->m_no, slots);
        if (const auto* output = NodeCast<const COutput>(&node)) return all(output->m_items);
        if (const auto* call = NodeCast<const CCall>(&node)) return all(call->m_arguments);
        if (const auto* method = NodeCast<const CMethodCall>(&node))
            return SpilledSlots(*method->m_object, slots) && all(method->m_arguments);
        if (const auto* format = NodeCast<const CFormatNew>(&node))
            return SpilledSlots(*format->m_source, slots);
        if (const auto* subscript = NodeCast<const CSubscript>(&node))
            return SpilledSlots(*subscript->m_object, slots) &&
                   SpilledSlots(*subscript->m_index, slots);
        return false;
    }

    // Whether evaluating `node` as a tree may read or write a slot of the
    // text (a tree run from slot code has no frame of the tree's); true for
    // a node kind this does not know.
    static bool ReadsSlots(const CNode& node)
    {
        if (StackLow()) return true;  // too deep to look: it may
        if (NodeCast<const CLiteral>(&node) != nullptr) return false;
        if (const auto* name = NodeCast<const CName>(&node)) return name->m_kind == ENameKind::Slot;
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return ReadsSlots(*binary->m_left) || ReadsSlots(*binary->m_right);
        if (const auto* unary = NodeCast<const CUnary>(&node)) return ReadsSlots(*unary->m_operand);
        if (const auto* step = NodeCast<const CIncDec>(&node)) return ReadsSlots(*step->m_target);
        if (const auto* assign = NodeCast<const CAssign>(&node))
            return ReadsSlots(*assign->m_target) || ReadsSlots(*assign->m_value);
        if (const auto* conditional = NodeCast<const CConditional>(&node))
            return ReadsSlots(*conditional->m_condition) || ReadsSlots(*conditional->m_yes) ||
                   ReadsSlots(*conditional->m_no);
        if (const auto* output = NodeCast<const COutput>(&node))
            return AnyReadsSlots(output->m_items);
        if (const auto* call = NodeCast<const CCall>(&node))
            return AnyReadsSlots(call->m_arguments);
        if (const auto* method = NodeCast<const CMethodCall>(&node))
            return ReadsSlots(*method->m_object) || AnyReadsSlots(method->m_arguments);
        if (const auto* format = NodeCast<const CFormatNew>(&node))
            return ReadsSlots(*format->m_source);
        if (const auto* subscript = NodeCast<const CSubscript>(&node))
            return ReadsSlots(*subscript->m_object) || ReadsSlots(*subscript->m_index);
        return true;
    }
    static bool AnyReadsSlots(const std::vector<NodePtr>& nodes)
    {
        return std::any_of(nodes.begin(), nodes.end(),
                           [](const NodePtr& node) { return ReadsSlots(*node); });
    }

    // Drops what a construct that did not compile emitted, back to `ops`
    // operations and `next` as the first free temporary (a count, then a slot).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void Undo(std::size_t ops, int32_t next)
    {
        m_ops.resize(ops);
        m_next = next;
        m_reason.clear();  // the construct is tried another way
    }

    // A refusal that names its reason (the first one stands); false.
    bool Refuse(const std::string& reason)
    {
        if (m_reason.empty()) m_reason = reason;
        return false;
    }

    // A subtree left to the tree: `code` TreeRun, TreeNum or TreeText into `target`.
    bool Tree(CNode& node, ESlotOp code, int32_t target)
    {
        int32_t spill = 0;
        if (ReadsSlots(node) && !SpillFor(node, spill))
            return Refuse("a piece left to the tree reads a local");
        if (code == ESlotOp::TreeText) m_usesTexts = true;
        SSlotOp op;
        op.code = code;
        op.a = target;
        op.c = spill;
        op.node = &node;
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    int32_t TextConstant(const std::string& text)
    {
        m_texts.push_back(text);
        return static_cast<int32_t>(m_texts.size() - 1);
    }

    // The name node of a number variable of the scope chain, or null.
    static CName* ScopeName(CNode& node)
    {
        auto* name = NodeCast<CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Outer || !IsNum(name->GetType()))
            return nullptr;
        return name;
    }

    // The slot of a number name of the text, or -1.
    static int32_t LocalSlot(const CNode& node)
    {
        const auto* name = NodeCast<const CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Slot || !IsNum(name->GetType()))
            return -1;
        return name->m_slot;
    }

    // ---- expressions -----------------------------------------------------------

    // Compiles a number expression; false for a construct not compiled.
    bool Operand(CNode& node, SOperand& out)
    {
        if (!IsNum(node.GetType())) return false;
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        if (!StackLow() && OperandNative(node, out)) return true;
        Undo(ops, mark);
        out = SOperand{};
        out.type = node.GetType();
        out.slot = Temp();
        return Tree(node, ESlotOp::TreeNum, out.slot);
    }

    bool OperandNative(CNode& node, SOperand& out)
    {
        out.type = node.GetType();
        if (const auto* literal = NodeCast<const CLiteral>(&node)) {
            out.constant = true;
            out.k = literal->m_num;
            return true;
        }
        if (const int32_t slot = LocalSlot(node); slot >= 0) {
            out.slot = slot;
            return true;
        }
        if (CName* name = ScopeName(node)) {
            // Read now, in the order of the tree, into a slot of its own.
            SSlotOp op;
            op.code = ESlotOp::ReadName;
            op.a = Temp();
            op.name = name;
            Emit(op);
            out.slot = op.a;
            return true;
        }
        if (auto* assign = NodeCast<CAssign>(&node)) {
            if (NodeCast<CSubscript>(assign->m_target.get()) != nullptr) {
                out.slot = Temp();
                return AssignElement(*assign, out.slot) || AssignMapElement(*assign, out.slot);
            }
            if (ScopeName(*assign->m_target) != nullptr) {
                out.slot = Temp();
                return AssignName(*assign, out.slot);
            }
            // Its value is the target's slot, read after it is written.
            out.slot = LocalSlot(*assign->m_target);
            return out.slot >= 0 && Assign(*assign);
        }
        const int32_t slot = Temp();
        out.slot = slot;
        if (auto* method = NodeCast<CMethodCall>(&node)) return TextMethod(*method, slot);
        if (auto* subscript = NodeCast<CSubscript>(&node);
            subscript != nullptr &&
            (ReadElement(*subscript, slot, false) || ReadMapElement(*subscript, slot, false)))
            return true;
        if (!IsComposite(node)) return Tree(node, ESlotOp::TreeNum, slot);
        return Into(node, slot);
    }

    // The handle of the vector variable `name` (one per name: every name
    // node of the text that names it reaches the same variable while no
    // other code runs), its index from 0.
    int32_t Handle(const CName& name)
    {
        const auto found = std::find(m_handleNames.begin(), m_handleNames.end(), name.m_name);
        if (found != m_handleNames.end())
            return static_cast<int32_t>(found - m_handleNames.begin());
        m_handleNames.push_back(name.m_name);
        return HandleCount() - 1;
    }

    // `size()`, `empty()` and `back()` of a container element with no
    // arguments: the operation that reads the container; else false.
    bool ElementMethod(CMethodCall& node, int32_t target)
    {
        auto* name = NodeCast<CName>(node.m_object.get());
        if (name == nullptr ||
            ((name->m_kind != ENameKind::Outer || !name->m_element) &&
             LocalContainer(*name, IsContainer) == nullptr) ||
            node.m_valueMethod == nullptr || !node.m_arguments.empty() ||
            !IsContainer(node.m_object->GetType()) || !IsNum(node.GetType()))
            return false;
        int32_t method = -1;
        if (node.m_counts) method = node.m_method == "empty" ? 1 : 0;
        if (node.m_method == "back" && IsVector(node.m_object->GetType())) method = 2;
        if (method < 0) return false;
        SSlotOp op;
        op.code = ESlotOp::ElementMethod;
        op.a = target;
        op.c = method;
        op.kind = node.GetType();
        op.name = name;
        op.node = &node;
        if (IsVector(node.m_object->GetType()) && name->m_kind == ENameKind::Outer)
            op.handle = Handle(*name);
        EmitContainer(op);
        return true;
    }

    // `size()`, `length()` and `empty()` of a text; any other method is the tree's.
    bool TextMethod(CMethodCall& node, int32_t target)
    {
        if (ElementMethod(node, target) || StateQuery(node, target) || DocumentCall(node, target))
            return true;
        if (node.m_strMethod == EStrMethod::Find || node.m_strMethod == EStrMethod::RFind)
            return TextFind(node, target);
        if (node.m_object->GetType() != kStr || node.m_valueMethod != nullptr ||
            node.m_nodeMethod != nullptr || node.m_stateMethod != nullptr ||
            !node.m_arguments.empty() ||
            (node.m_strMethod != EStrMethod::Size && node.m_strMethod != EStrMethod::Empty))
            return Tree(node, ESlotOp::TreeNum, target);
        STextOperand text;
        if (!TextOperand(*node.m_object, text)) return false;
        SSlotOp op;
        op.code = node.m_strMethod == EStrMethod::Size ? ESlotOp::TextSize : ESlotOp::TextEmpty;
        op.a = target;
        op.b = InText(text);
        Emit(op);
        return true;
    }

    // Puts the text operand into a slot (a temporary for a constant).
    int32_t InText(const STextOperand& operand)
    {
        if (!operand.constant) return operand.slot;
        const int32_t slot = Temp();
        StoreText(operand, slot);
        return slot;
    }

    // The kinds Into compiles itself; literals, names and assignments are operands.
    static bool IsComposite(const CNode& node)
    {
        return NodeCast<const CBinary>(&node) != nullptr ||
               NodeCast<const CUnary>(&node) != nullptr ||
               NodeCast<const CIncDec>(&node) != nullptr ||
               NodeCast<const CConditional>(&node) != nullptr ||
               NodeCast<const CCall>(&node) != nullptr;
    }

    // Puts the operand into a slot (a temporary for a constant).
    int32_t InSlot(const SOperand& operand)
    {
        if (!operand.constant) return operand.slot;
        const int32_t slot = Temp();
        SSlotOp op;
        op.code = ESlotOp::Const;
        op.a = slot;
        op.k = operand.k;
        Emit(op);
        return slot;
    }

    // s[target] = the operand as kind `kind` (a slot, then a kind, as every store reads).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void Store(const SOperand& operand, int32_t target, uint8_t kind)
    {
        SSlotOp op;
        op.a = target;
        if (operand.constant) {
            op.code = ESlotOp::Const;
            op.k = Convert(operand.k, kind);
        } else if (operand.type != kind) {
            op.code = ESlotOp::Convert;
            op.b = operand.slot;
            op.kind = kind;
        } else {
            if (operand.slot == target) return;
            op.code = ESlotOp::Move;
            op.b = operand.slot;
        }
        Emit(op);
    }

    // Compiles `node` (a number expression) so that its number, of the node's
    // own kind, ends in s[target].
    bool Into(CNode& node, int32_t target)
    {
        if (!IsNum(node.GetType())) return false;
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        if (!StackLow() && IntoNative(node, target)) return true;
        Undo(ops, mark);
        return Tree(node, ESlotOp::TreeNum, target);
    }

    // Into with the operations of this compiler only.
    bool IntoNative(CNode& node, int32_t target)
    {
        const int32_t mark = m_next;
        bool compiled = false;
        if (auto* binary = NodeCast<CBinary>(&node)) {
            compiled = Binary(*binary, target);
        } else if (auto* unary = NodeCast<CUnary>(&node)) {
            compiled = Unary(*unary, target);
        } else if (auto* step = NodeCast<CIncDec>(&node)) {
            compiled = IncDec(*step, target);
        } else if (auto* conditional = NodeCast<CConditional>(&node)) {
            compiled = Conditional(*conditional, target);
        } else if (auto* call = NodeCast<CCall>(&node)) {
            compiled = Call(*call, target);
        } else if (CName* name = ScopeName(node)) {
            // Read straight into the target (a call's argument is read
            // into its place in the callee's frame), in the tree's order.
            SSlotOp op;
            op.code = ESlotOp::ReadName;
            op.a = target;
            op.name = name;
            Emit(op);
            compiled = true;
        } else if (auto* method = NodeCast<CMethodCall>(&node);
                   method != nullptr && ElementMethod(*method, target)) {
            // A container's size or last number, read straight into the
            // target as a name is (the JSON example's `LineStart(items.size())`
            // hands the size to the callee's frame without a move).
            compiled = true;
        } else if (!IsComposite(node)) {
            SOperand operand;
            compiled = Operand(node, operand);
            if (compiled) Store(operand, target, node.GetType());
        }
        m_next = mark;
        return compiled;
    }

    bool Binary(CBinary& node, int32_t target)
    {
        if (node.m_kind == kStr) return CompareTexts(node, target);
        if (!IsNum(node.m_kind) || !IsNum(node.m_left->GetType()) ||
            !IsNum(node.m_right->GetType()))
            return false;
        if (node.m_op == EOp::LogAnd || node.m_op == EOp::LogOr) {
            // The right side runs only when the left does not decide.
            SOperand left;
            if (!Operand(*node.m_left, left)) return false;
            Emit(BoolOf(left, target));
            const std::size_t skip = Emit(JumpOn(node.m_op == EOp::LogOr, target));
            SOperand right;
            if (!Operand(*node.m_right, right)) return false;
            Emit(BoolOf(right, target));
            Patch(skip, Here());
            return true;
        }
        SOperand left;
        if (!Operand(*node.m_left, left)) return false;
        // A slot of the text read first keeps its number while the right
        // side changes the slot, as the tree reads it first.
        if (IsLocal(left.slot) && WritesLocals(*node.m_right)) {
            const int32_t copy = Temp();
            Store(left, copy, left.type);
            left.slot = copy;
        }
        SOperand right;
        if (!Operand(*node.m_right, right)) return false;
        if (left.constant && right.constant) {
            // Folded unless it fails (a division by zero fails when it runs).
            try {
                SSlotOp op;
                op.code = ESlotOp::Const;
                op.a = target;
                op.k = Compute(node.m_op, left.k, right.k, node.m_kind, node.Begin(), node.End());
                Emit(op);
                return true;
            } catch (const itp::CICppError&) {  // NOLINT(bugprone-empty-catch): compiled below
            }
        }
        SSlotOp op;
        op.a = target;
        op.begin = node.Begin();
        op.end = node.End();
        const bool ints = node.m_kind == kInt && left.type == kInt && right.type == kInt;
        if (ints && right.constant && (node.m_op == EOp::Add || node.m_op == EOp::Sub)) {
            op.code = ESlotOp::AddIntK;
            op.b = InSlot(left);
            op.k = node.m_op == EOp::Add ? right.k : IntOf(-right.k.i);
        } else if (node.m_kind == kUInt && left.type == kUInt && right.constant &&
                   !IsFloating(right.type) && (node.m_op == EOp::Add || node.m_op == EOp::Sub)) {
            // A size less one: the constant as the unsigned kind, negated to subtract.
            op.code = ESlotOp::AddUIntK;
            op.b = InSlot(left);
            const int64_t k = Convert(right.k, kUInt).i;
            op.k = MakeInt(node.m_op == EOp::Add ? k : -k, kUInt);
        } else if (ints && right.constant && node.m_op == EOp::Lt) {
            op.code = ESlotOp::LessIntK;
            op.b = InSlot(left);
            op.k = right.k;
        } else {
            op.b = InSlot(left);
            op.c = InSlot(right);
            if (ints && node.m_op == EOp::Add)
                op.code = ESlotOp::AddInt;
            else if (ints && node.m_op == EOp::Sub)
                op.code = ESlotOp::SubInt;
            else if (ints && node.m_op == EOp::Mul)
                op.code = ESlotOp::MulInt;
            else if (ints && node.m_op == EOp::Lt)
                op.code = ESlotOp::LessInt;
            else {
                op.code = ESlotOp::Compute;
                op.op = node.m_op;
                op.kind = node.m_kind;
            }
        }
        Emit(op);
        return true;
    }

    static SSlotOp BoolOf(const SOperand& operand, int32_t target)
    {
        SSlotOp op;
        op.a = target;
        if (operand.constant) {
            op.code = ESlotOp::Const;
            op.k = MakeBool(AsBool(operand.k));
        } else {
            op.code = ESlotOp::Bool;
            op.b = operand.slot;
        }
        return op;
    }

    static SSlotOp JumpOn(bool whenTrue, int32_t slot)
    {
        SSlotOp op;
        op.code = whenTrue ? ESlotOp::JumpIf : ESlotOp::JumpIfNot;
        op.b = slot;
        return op;
    }

    bool Unary(CUnary& node, int32_t target)
    {
        SOperand operand;
        if (!Operand(*node.m_operand, operand)) return false;
        SSlotOp op;
        op.code = ESlotOp::Unary;
        op.a = target;
        op.b = InSlot(operand);
        op.kind = node.GetType();
        op.unary = node.m_op;
        op.k.type = node.m_operand->GetType();
        Emit(op);
        return true;
    }

    // `++x`, `x--` and the like on a number slot of the text; the result
    // goes to `target` unless it is negative.
    bool IncDec(CIncDec& node, int32_t target)
    {
        SSlotOp op;
        op.code = ESlotOp::IncDec;
        const int32_t slot = LocalSlot(*node.m_target);
        if (CName* name = ScopeName(*node.m_target)) {
            op.code = ESlotOp::StepName;
            op.name = name;
        } else if (slot < 0) {
            return false;
        }
        op.op = node.m_increment ? EOp::Add : EOp::Sub;
        op.kind = node.GetType();
        op.a = target;
        op.b = slot;
        op.c = node.m_prefix ? 1 : 0;
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // `x = e` and `x op= e` on a number slot of the text.
    bool Assign(CAssign& node)
    {
        const int32_t slot = LocalSlot(*node.m_target);
        if (slot < 0 || !IsNum(node.m_value->GetType())) return false;
        const uint8_t type = node.GetType();
        if (!node.m_compound) {
            // The value is complete before the slot changes.
            SOperand value;
            if (!Operand(*node.m_value, value)) return false;
            Store(value, slot, type);
            return true;
        }
        if (!IsNum(node.m_kind)) return false;
        SOperand value;
        if (!Operand(*node.m_value, value)) return false;
        SSlotOp op;
        op.code = ESlotOp::Compute;
        op.op = node.m_op;
        op.kind = node.m_kind;
        op.a = slot;
        op.b = slot;
        op.c = InSlot(value);
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        if (node.m_kind != type) {
            SSlotOp convert;
            convert.code = ESlotOp::Convert;
            convert.a = slot;
            convert.b = slot;
            convert.kind = type;
            Emit(convert);
        }
        return true;
    }

    // `x = e` and `x op= e` on a number variable of the scope chain: the
    // value first, then the variable's place, as the tree takes them; the
    // number stored goes to `target` unless it is negative.
    bool AssignName(CAssign& node, int32_t target)
    {
        CName* name = ScopeName(*node.m_target);
        if (name == nullptr || !IsNum(node.m_value->GetType())) return false;
        if (node.m_compound && !IsNum(node.m_kind)) return false;
        SOperand value;
        if (!Operand(*node.m_value, value)) return false;
        SSlotOp op;
        op.code = ESlotOp::StoreName;
        op.name = name;
        op.a = target;
        op.b = node.m_compound ? 1 : 0;
        op.c = InSlot(value);
        op.op = node.m_op;
        op.kind = node.m_kind;
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // `v[i] = e` and `v[i] op= e` on a number of a vector variable of the
    // scope chain: the value, then the index, then the variable's place, as
    // the tree takes them; the number stored goes to `target` unless it is
    // negative.
    bool AssignElement(CAssign& node, int32_t target)
    {
        auto* subscript = NodeCast<CSubscript>(node.m_target.get());
        if (subscript == nullptr || !subscript->m_container) return false;
        auto* name = NodeCast<CName>(subscript->m_object.get());
        if (name == nullptr ||
            (name->m_kind != ENameKind::Outer && LocalContainer(*name, IsVector) == nullptr) ||
            !IsVector(subscript->m_object->GetType()) || !IsNum(node.GetType()) ||
            !IsNum(node.m_value->GetType()) || !IsNum(subscript->m_index->GetType()))
            return false;
        if (node.m_compound && !IsNum(node.m_kind)) return false;
        SOperand value;
        if (!Operand(*node.m_value, value)) return false;
        // The value is read before the index, which may change its slot.
        if (IsLocal(value.slot) && WritesLocals(*subscript->m_index)) {
            const int32_t copy = Temp();
            Store(value, copy, value.type);
            value.slot = copy;
        }
        const int32_t valueSlot = InSlot(value);
        SOperand index;
        if (!Operand(*subscript->m_index, index)) return false;
        SSlotOp op;
        op.code = ESlotOp::ElementAssign;
        op.a = target;
        op.b = InSlot(index);
        op.c = valueSlot;
        op.op = node.m_op;
        op.kind = node.m_kind;
        op.unary = node.m_compound ? 1 : 0;
        op.k.type = node.GetType();
        op.name = name;
        op.node = subscript;
        op.begin = node.Begin();
        op.end = node.End();
        if (name->m_kind == ENameKind::Outer) op.handle = Handle(*name);
        EmitContainer(op);
        return true;
    }

    bool Conditional(CConditional& node, int32_t target)
    {
        SOperand condition;
        if (!Operand(*node.m_condition, condition)) return false;
        const std::size_t toNo = Emit(JumpOn(false, InSlot(condition)));
        SOperand yes;
        if (!Operand(*node.m_yes, yes)) return false;
        Store(yes, target, node.GetType());
        SSlotOp jump;
        jump.code = ESlotOp::Jump;
        const std::size_t toEnd = Emit(jump);
        Patch(toNo, Here());
        SOperand no;
        if (!Operand(*node.m_no, no)) return false;
        Store(no, target, node.GetType());
        Patch(toEnd, Here());
        return true;
    }

    // A call of a script function whose arguments are all numbers read at
    // once; `target` negative: the result is not read.
    bool Call(CCall& node, int32_t target)
    {
        if (node.m_kind != ECallKind::Function) return Builtin(node, target);
        if (!IsNum(node.GetType()) && node.GetType() != kVoid) return false;
        const auto count = static_cast<int32_t>(node.m_arguments.size());
        int32_t first = 0;
        if (!Arguments(node, first)) return false;
        SSlotOp op;
        op.code = ESlotOp::Call;
        op.a = IsNum(node.GetType()) ? target : -1;
        op.b = first;
        op.c = count;
        op.call = &node;
        op.begin = node.Begin();
        op.end = node.End();
        WithTextArguments(node, op);
        Emit(op);
        return true;
    }

    // Reads the arguments of a call of a script function, all numbers
    // read at once, into consecutive temporaries: the first one.
    bool Arguments(CCall& node, int32_t& first)
    {
        if (node.m_kind != ECallKind::Function) return false;
        if (!node.m_numbers) return ArgumentsWithTexts(node, first);
        const auto count = static_cast<int32_t>(node.m_arguments.size());
        first = m_next;
        for (int32_t i = 0; i < count; ++i) (void)Temp();
        for (int32_t i = 0; i < count; ++i)
            if (!Into(*node.m_arguments[static_cast<std::size_t>(i)], first + i)) return false;
        return true;
    }

    // The text arguments of `node` as CallWithTexts marks them: one bit per
    // argument read as a text, zero for none.
    static uint64_t TextArgumentBits(const CCall& node)
    {
        uint64_t bits = 0;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            if (PassesVariable(node, i))
                bits |= uint64_t{1} << (i + 4 * CSlotCode::kTextCallArguments);
            else if (node.m_passes[i] == CCall::EPass::Reference || SharesSlot(node, i))
                bits |= uint64_t{1} << (i + CSlotCode::kTextCallArguments);
            else if (SharesName(node, i))
                bits |= uint64_t{1} << (i + 2 * CSlotCode::kTextCallArguments);
            else if (static_cast<int32_t>(i) == SharedElement(node))
                bits |= uint64_t{1} << (i + 3 * CSlotCode::kTextCallArguments);
            else if (node.m_arguments[i]->GetType() == kStr)
                bits |= uint64_t{1} << i;
        }
        return bits;
    }

    // Whether argument `i` of `node` goes to a const reference parameter.
    static bool ToConstReference(const CCall& node, std::size_t i)
    {
        return i < node.m_sharedConst.size() && node.m_sharedConst[i];
    }

    // Whether argument `i` of `node` is a number or str variable of the
    // scope chain bound to a const reference parameter: the callee shares
    // the variable itself, which it may change by its name or through a
    // call while the parameter reads it, so the call passes the variable
    // (found as the tree's name finds it when the callee binds it).
    static bool SharesName(const CCall& node, std::size_t i)
    {
        if (!ToConstReference(node, i)) return false;
        const auto* name = NodeCast<const CName>(node.m_arguments[i].get());
        const uint8_t type = node.m_arguments[i]->GetType();
        return name != nullptr && name->m_kind == ENameKind::Outer && (IsNum(type) || type == kStr);
    }

    // The argument of `node` that is an element of a vector variable at a
    // number index, bound to a const reference parameter, with literals and
    // names only after it: the callee shares the element itself, found at
    // the call (nothing after it can change the vector or fail), as the
    // tree's call binds it. -1 where there is none; only the first counts.
    static int32_t SharedElement(const CCall& node)
    {
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            if (!ToConstReference(node, i)) continue;
            auto* subscript = NodeCast<CSubscript>(node.m_arguments[i].get());
            if (subscript == nullptr || !subscript->m_container ||
                ContainerName(*subscript->m_object, IsVector) == nullptr ||
                !SlotElement(subscript->GetType()) || !IsNum(subscript->m_index->GetType()))
                continue;
            const bool plainAfter =
                std::all_of(node.m_arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            node.m_arguments.end(), [](const NodePtr& argument) {
                                return NodeCast<const CLiteral>(argument.get()) != nullptr ||
                                       NodeCast<const CName>(argument.get()) != nullptr;
                            });
            return plainAfter ? static_cast<int32_t>(i) : -1;
        }
        return -1;
    }

    // Whether argument `i` of `node` is a number or str local bound to a
    // const reference parameter in a call that also passes a slot by
    // reference: the callee may change the local through that reference
    // while the parameter reads it, so the slot is shared with the callee
    // as a reference's is. Alone, the callee cannot reach the local: a copy
    // reads the same.
    static bool SharesSlot(const CCall& node, std::size_t i)
    {
        if (!ToConstReference(node, i)) return false;
        const CNode& argument = *node.m_arguments[i];
        if ((argument.GetType() == kStr ? LocalText(argument) : LocalSlot(argument)) < 0)
            return false;
        return std::any_of(node.m_passes.begin(), node.m_passes.end(),
                           [](CCall::EPass pass) { return pass == CCall::EPass::Reference; });
    }

    // Whether argument `i` of `node` is a number or a text made by an
    // expression (no variable) bound to a const reference parameter: read
    // at once, as the tree reads it into a value of its own.
    static bool MadeForConstReference(const CCall& node, std::size_t i)
    {
        if (!ToConstReference(node, i)) return false;
        const CNode& argument = *node.m_arguments[i];
        const uint8_t type = argument.GetType();
        return !argument.IsLValue() && (IsNum(type) || type == kStr);
    }

    // A Call or CallText operation of `node` becomes CallWithTexts where
    // an argument is a text (`kind` says where its result goes).
    static void WithTextArguments(const CCall& node, SSlotOp& op)
    {
        const uint64_t bits = TextArgumentBits(node);
        if (bits == 0) return;
        if (const int32_t element = SharedElement(node); element >= 0) {
            // The vector and the subscript, whose place the range error names.
            auto* subscript =
                static_cast<CSubscript*>(node.m_arguments[static_cast<std::size_t>(element)].get());
            op.name = ContainerName(*subscript->m_object, IsVector);
            op.node = subscript;
        }
        op.kind = op.code == ESlotOp::CallText ? 1 : 0;
        op.code = ESlotOp::CallWithTexts;
        op.k = MakeInt(0, kInt);
        op.k.i = static_cast<int64_t>(bits);
    }

    // Whether argument `i` of `node` is a variable passed by value that the
    // tree reads when the callee binds it, after every argument ran (a name
    // followed by an argument that may change it).
    static bool ReadWhenBound(const CCall& node, std::size_t i)
    {
        const auto* name = NodeCast<const CName>(node.m_arguments[i].get());
        const uint8_t type = node.m_arguments[i]->GetType();
        return node.m_passes[i] == CCall::EPass::Value && name != nullptr &&
               (IsNum(type) || type == kStr);
    }

    // The slot of a number or str name of the text that argument `i` of
    // `node` passes to a reference parameter, or -1.
    static int32_t ReferencedSlot(const CCall& node, std::size_t i)
    {
        if (node.m_passes[i] != CCall::EPass::Reference && !SharesSlot(node, i)) return -1;
        const CNode& argument = *node.m_arguments[i];
        return argument.GetType() == kStr ? LocalText(argument) : LocalSlot(argument);
    }

    // The slot in the frame of values of the value the text declared (or a
    // parameter of another kind) that argument `i` of `node` passes to a
    // parameter, where no later argument can put another value in its slot
    // (the tree takes the variable in its turn, the call finds it when the
    // callee binds it, sharing it with a reference and copying it
    // otherwise); else -1.
    int32_t SharedValue(const CCall& node, std::size_t i) const
    {
        if (!PassesVariable(node, i)) return -1;
        const int32_t slot = LocalValue(*node.m_arguments[i]);
        if (slot < 0) return -1;
        for (std::size_t j = i + 1; j < node.m_arguments.size(); ++j)
            if (!KeepsValues(*node.m_arguments[j])) return -1;
        return slot;
    }

    // Whether argument `i` of `node` is a value of another kind than a
    // number or a str that the call hands over as its variable (to a
    // reference or by value), which the callee binds.
    static bool PassesVariable(const CCall& node, std::size_t i)
    {
        const uint8_t type = node.m_arguments[i]->GetType();
        return (node.m_passes[i] == CCall::EPass::Reference ||
                node.m_passes[i] == CCall::EPass::Value) &&
               !IsNum(type) && type != kStr;
    }

    // Whether evaluating `node` cannot replace a value in the frame of
    // values (no assignment, no reference passed to a call, no piece of
    // the tree that may do either); a read of a container's element or
    // size changes nothing.
    static bool KeepsValues(const CNode& node)
    {
        if (StackLow()) return false;
        if (const auto* method = NodeCast<const CMethodCall>(&node);
            method != nullptr && method->m_valueMethod != nullptr &&
            !ValueMethodChanges(*method->m_valueMethod) &&
            NodeCast<const CName>(method->m_object.get()) != nullptr)
            return std::all_of(method->m_arguments.begin(), method->m_arguments.end(),
                               [](const NodePtr& argument) { return KeepsValues(*argument); });
        if (const auto* subscript = NodeCast<const CSubscript>(&node);
            subscript != nullptr && NodeCast<const CName>(subscript->m_object.get()) != nullptr)
            return KeepsValues(*subscript->m_index);
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return KeepsValues(*binary->m_left) && KeepsValues(*binary->m_right);
        if (const auto* unary = NodeCast<const CUnary>(&node))
            return KeepsValues(*unary->m_operand);
        return !WritesLocals(node);
    }

    // Arguments for a call whose arguments are numbers and texts passed by
    // value, and slots of the text passed by reference: argument i goes to
    // the number slot or the text slot first + i, in the tree's order, those
    // read at once first, then the variables the tree reads when it binds
    // them. The callee binds a copy of each text, which it may change. A
    // reference's number slot holds the index of the slot it names.
    bool ArgumentsWithTexts(CCall& node, int32_t& first)
    {
        const std::size_t count = node.m_arguments.size();
        if (count > CSlotCode::kTextCallArguments || node.m_passes.size() != count) return false;
        for (std::size_t i = 0; i < count; ++i) {
            const CCall::EPass pass = node.m_passes[i];
            if (pass != CCall::EPass::Number && pass != CCall::EPass::Text &&
                !ReadWhenBound(node, i) && ReferencedSlot(node, i) < 0 &&
                !MadeForConstReference(node, i) && static_cast<int32_t>(i) != SharedElement(node) &&
                SharedValue(node, i) < 0)
                return false;
        }
        first = m_next;
        for (std::size_t i = 0; i < count; ++i) (void)Temp();
        for (const bool bound : {false, true}) {
            for (std::size_t i = 0; i < count; ++i) {
                const int32_t slot = first + static_cast<int32_t>(i);
                // The call finds the variable itself when the callee binds it.
                if (SharesName(node, i)) continue;
                if (const int32_t value = SharedValue(node, i); value >= 0) {
                    // Its address, taken in its turn as the tree takes the variable.
                    if (!bound) {
                        SSlotOp op;
                        op.code = ESlotOp::ValueAddress;
                        op.a = slot;
                        op.b = value;
                        Emit(op);
                    }
                    continue;
                }
                if (const int32_t referenced = ReferencedSlot(node, i); referenced >= 0) {
                    if (bound) {
                        SSlotOp op;
                        op.code = ESlotOp::Const;
                        op.a = slot;
                        op.k = IntOf(referenced);
                        Emit(op);
                    }
                    continue;
                }
                if (ReadWhenBound(node, i) != bound) continue;
                if (static_cast<int32_t>(i) == SharedElement(node)) {
                    // The element's index, read in its turn; the call finds the element.
                    if (!Into(*static_cast<CSubscript&>(*node.m_arguments[i]).m_index, slot))
                        return false;
                    continue;
                }
                CNode& argument = *node.m_arguments[i];
                const bool read =
                    argument.GetType() == kStr ? TextInto(argument, slot) : Into(argument, slot);
                if (!read) return false;
            }
        }
        return true;
    }

    // `==`, `!=`, `<`, `>`, `<=` and `>=` of two texts, compared as the
    // tree compares them (std::string::compare) into a bool in s[target].
    bool CompareTexts(CBinary& node, int32_t target)
    {
        if (node.m_left->GetType() != kStr || node.m_right->GetType() != kStr) return false;
        switch (node.m_op) {
        case EOp::Eq:
        case EOp::Ne:
        case EOp::Lt:
        case EOp::Gt:
        case EOp::Le:
        case EOp::Ge:
            break;
        default:
            return false;
        }
        // The tree reads a variable of the scope chain where it stands, after
        // the right side ran: a copy taken first would miss a change the right
        // side makes to it, so only a right side that changes nothing follows one.
        if (TextName(*node.m_left) != nullptr &&
            NodeCast<const CLiteral>(node.m_right.get()) == nullptr &&
            NodeCast<const CName>(node.m_right.get()) == nullptr)
            return false;
        STextOperand left;
        if (!TextOperand(*node.m_left, left)) return false;
        STextOperand right;
        if (!TextOperand(*node.m_right, right)) return false;
        SSlotOp op;
        op.a = target;
        op.begin = node.Begin();
        op.end = node.End();
        if (left.constant && right.constant) {
            op.code = ESlotOp::Const;
            op.k = CompareOrder(node.m_op, m_texts[static_cast<std::size_t>(left.k)].compare(
                                               m_texts[static_cast<std::size_t>(right.k)]));
            Emit(op);
            return true;
        }
        op.code = ESlotOp::CompareText;
        op.op = node.m_op;
        op.b = InText(left);
        op.unary = right.constant ? 1 : 0;
        op.c = right.constant ? right.k : right.slot;
        Emit(op);
        return true;
    }

    // ---- texts -----------------------------------------------------------------

    // The text slot of a str name of the text, or -1.
    static int32_t LocalText(const CNode& node)
    {
        const auto* name = NodeCast<const CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Slot || name->GetType() != kStr)
            return -1;
        return name->m_slot;
    }

    // Compiles a str expression; false for a construct not compiled.
    bool TextOperand(CNode& node, STextOperand& out)
    {
        if (node.GetType() != kStr || StackLow()) return false;
        m_usesTexts = true;
        if (const auto* literal = NodeCast<const CLiteral>(&node)) {
            out.constant = true;
            out.k = TextConstant(literal->m_text);
            return true;
        }
        if (const int32_t slot = LocalText(node); slot >= 0) {
            out.slot = slot;
            return true;
        }
        out.slot = Temp();
        return TextInto(node, out.slot);
    }

    // t[target] = the operand.
    void StoreText(const STextOperand& operand, int32_t target)
    {
        SSlotOp op;
        op.a = target;
        if (operand.constant) {
            op.code = ESlotOp::TextConst;
            op.b = operand.k;
        } else {
            if (operand.slot == target) return;
            op.code = ESlotOp::TextMove;
            op.b = operand.slot;
        }
        Emit(op);
    }

    // t[target] += the operand, by the construct at [begin, end).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void AppendText(const STextOperand& operand, int32_t target, int32_t begin, int32_t end)
    {
        SSlotOp op;
        op.a = target;
        op.begin = begin;
        op.end = end;
        op.code = operand.constant ? ESlotOp::TextAppendK : ESlotOp::TextAppend;
        op.b = operand.constant ? operand.k : operand.slot;
        Emit(op);
    }

    // Compiles `node` (a str expression) so that its text ends in t[target].
    bool TextInto(CNode& node, int32_t target)
    {
        if (node.GetType() != kStr) return false;
        m_usesTexts = true;
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        bool compiled = !StackLow() && TextIntoNative(node, target);
        if (!compiled) {
            Undo(ops, mark);
            compiled = Tree(node, ESlotOp::TreeText, target);
        }
        m_next = mark;
        return compiled;
    }

    bool TextIntoNative(CNode& node, int32_t target)
    {
        if (CName* name = TextName(node)) {
            // Read now, in the order of the tree, into the target.
            SSlotOp op;
            op.code = ESlotOp::ReadNameText;
            op.a = target;
            op.name = name;
            op.begin = node.Begin();
            op.end = node.End();
            Emit(op);
            return true;
        }
        if (NodeCast<const CLiteral>(&node) != nullptr || LocalText(node) >= 0) {
            STextOperand operand;
            if (!TextOperand(node, operand)) return false;
            StoreText(operand, target);
            return true;
        }
        if (auto* binary = NodeCast<CBinary>(&node)) {
            if (binary->m_op != EOp::Add || binary->m_left->GetType() != kStr ||
                binary->m_right->GetType() != kStr)
                return false;
            // Built in a slot of its own when the target is a slot of the
            // text, which the right side may read.
            const int32_t into = IsLocal(target) ? Temp() : target;
            if (!TextInto(*binary->m_left, into)) return false;
            STextOperand right;
            if (!TextOperand(*binary->m_right, right)) return false;
            AppendText(right, into, binary->Begin(), binary->End());
            if (into != target) {
                STextOperand built;
                built.slot = into;
                StoreText(built, target);
            }
            return true;
        }
        if (auto* conditional = NodeCast<CConditional>(&node)) {
            SOperand condition;
            if (!Operand(*conditional->m_condition, condition)) return false;
            const std::size_t toNo = Emit(JumpOn(false, InSlot(condition)));
            if (!TextInto(*conditional->m_yes, target)) return false;
            SSlotOp jump;
            jump.code = ESlotOp::Jump;
            const std::size_t toEnd = Emit(jump);
            Patch(toNo, Here());
            if (!TextInto(*conditional->m_no, target)) return false;
            Patch(toEnd, Here());
            return true;
        }
        if (auto* assign = NodeCast<CAssign>(&node)) {
            if (TextName(*assign->m_target) != nullptr) return AssignTextName(*assign, target);
            if (NodeCast<CSubscript>(assign->m_target.get()) != nullptr)
                return AssignElementText(*assign, target) || AssignMapText(*assign, target);
            const int32_t slot = LocalText(*assign->m_target);
            if (slot < 0 || !AssignText(*assign)) return false;
            STextOperand value;
            value.slot = slot;
            StoreText(value, target);
            return true;
        }
        if (auto* call = NodeCast<CCall>(&node)) return CallText(*call, target);
        if (auto* method = NodeCast<CMethodCall>(&node))
            return StateQuery(*method, target) || TokenText(*method, target) ||
                   FormatText(*method, target) || TextSubstr(*method, target) ||
                   DocumentCall(*method, target);
        if (auto* subscript = NodeCast<CSubscript>(&node))
            return ReadElement(*subscript, target, true) ||
                   ReadMapElement(*subscript, target, true);
        return false;
    }

    // `s = e` and `s += e` on a str slot of the text.
    bool AssignText(CAssign& node)
    {
        const int32_t slot = LocalText(*node.m_target);
        if (slot < 0 || node.m_value->GetType() != kStr) return false;
        if (!node.m_compound) return TextInto(*node.m_value, slot);
        if (node.m_op != EOp::Add) return false;
        STextOperand value;
        if (!TextOperand(*node.m_value, value)) return false;
        AppendText(value, slot, node.Begin(), node.End());
        return true;
    }

    // The name node of a str variable of the scope chain, or null.
    static CName* TextName(CNode& node)
    {
        auto* name = NodeCast<CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Outer || name->GetType() != kStr)
            return nullptr;
        return name;
    }

    // `s = e` and `s += e` on a str variable of the scope chain: the value
    // first, then the variable's place, as the tree takes them; the text
    // stored goes to t[target] unless it is negative.
    bool AssignTextName(CAssign& node, int32_t target)
    {
        CName* name = TextName(*node.m_target);
        if (name == nullptr || node.m_value->GetType() != kStr) return false;
        if (node.m_compound && node.m_op != EOp::Add) return false;
        STextOperand value;
        if (!TextOperand(*node.m_value, value)) return false;
        SSlotOp op;
        op.code = ESlotOp::StoreNameText;
        op.name = name;
        op.a = target;
        op.b = node.m_compound ? 1 : 0;
        op.c = InText(value);
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // A call of a script function of type str whose arguments are all numbers.
    bool CallText(CCall& node, int32_t target)
    {
        if (node.GetType() != kStr) return false;
        m_usesTexts = true;
        if (node.m_kind != ECallKind::Function) return Builtin(node, target);
        int32_t first = 0;
        if (!Arguments(node, first)) return false;
        SSlotOp op;
        op.code = ESlotOp::CallText;
        op.a = target;
        op.b = first;
        op.c = static_cast<int32_t>(node.m_arguments.size());
        op.call = &node;
        op.begin = node.Begin();
        op.end = node.End();
        WithTextArguments(node, op);
        Emit(op);
        return true;
    }

    // ---- methods of texts -------------------------------------------------------

    // Whether evaluating `node` changes nothing and runs no code of its own
    // (literals, names, operators on them, the length or emptiness of a
    // text, and its parts and searches of such arguments, which may raise
    // an error but change nothing): a method's arguments of this kind read
    // the same whether the object's text is taken before or after them, as
    // the tree takes it.
    static bool Quiet(const CNode& node)
    {
        if (StackLow()) return false;
        if (NodeCast<const CLiteral>(&node) != nullptr) return true;
        if (const auto* name = NodeCast<const CName>(&node))
            return name->m_kind == ENameKind::Slot || name->m_kind == ENameKind::Outer;
        if (const auto* binary = NodeCast<const CBinary>(&node))
            return Quiet(*binary->m_left) && Quiet(*binary->m_right);
        if (const auto* unary = NodeCast<const CUnary>(&node)) return Quiet(*unary->m_operand);
        if (const auto* conditional = NodeCast<const CConditional>(&node))
            return Quiet(*conditional->m_condition) && Quiet(*conditional->m_yes) &&
                   Quiet(*conditional->m_no);
        if (const auto* method = NodeCast<const CMethodCall>(&node))
            return IsStrMethod(*method) &&
                   (method->m_arguments.empty() ? method->m_strMethod == EStrMethod::Size ||
                                                      method->m_strMethod == EStrMethod::Empty
                                                : method->m_strMethod == EStrMethod::Substr ||
                                                      method->m_strMethod == EStrMethod::Find ||
                                                      method->m_strMethod == EStrMethod::RFind) &&
                   Quiet(*method->m_object) &&
                   std::all_of(method->m_arguments.begin(), method->m_arguments.end(),
                               [](const NodePtr& argument) { return Quiet(*argument); });
        return false;
    }

    // Whether `node` is a method of a str value (not of a container, a node or
    // the parse state).
    static bool IsStrMethod(const CMethodCall& node)
    {
        return node.m_object->GetType() == kStr && node.m_valueMethod == nullptr &&
               node.m_nodeMethod == nullptr && node.m_stateMethod == nullptr;
    }

    // The object and the positions of a text method whose arguments are
    // Quiet, or any numbers where the object is a str local: the object's
    // text, then the number slots of the positions, in the tree's order;
    // false where that order could show. The tree reads a local's text
    // where it lives once the arguments ran, as the operation reads its slot.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): position, then count, as the method
    bool Positions(CMethodCall& node, std::size_t first, STextOperand& object, int32_t& at,
                   int32_t& count)
    {
        const bool local = LocalText(*node.m_object) >= 0;
        for (std::size_t i = first; i < node.m_arguments.size(); ++i)
            if ((!local && !Quiet(*node.m_arguments[i])) || !IsNum(node.m_arguments[i]->GetType()))
                return false;
        if (!TextOperand(*node.m_object, object)) return false;
        SOperand position;
        if (!Operand(*node.m_arguments[first], position)) return false;
        // A local read first keeps its number while the count changes it.
        if (node.m_arguments.size() > first + 1 && IsLocal(position.slot) &&
            WritesLocals(*node.m_arguments[first + 1])) {
            const int32_t copy = Temp();
            Store(position, copy, position.type);
            position.slot = copy;
        }
        at = InSlot(position);
        count = -1;
        if (node.m_arguments.size() > first + 1) {
            SOperand length;
            if (!Operand(*node.m_arguments[first + 1], length)) return false;
            count = InSlot(length);
        }
        return true;
    }

    // `substr(pos [, n])` of a text into t[target]; else false.
    bool TextSubstr(CMethodCall& node, int32_t target)
    {
        if (!IsStrMethod(node) || node.m_strMethod != EStrMethod::Substr) return false;
        STextOperand object;
        int32_t at = 0;
        int32_t count = 0;
        if (!Positions(node, 0, object, at, count)) return false;
        SSlotOp op;
        op.code = ESlotOp::TextSubstr;
        op.a = target;
        op.b = InText(object);
        op.c = at;
        op.k = IntOf(count);
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // `erase(pos [, n])` of a str local whose result is dropped; else false.
    bool TextErase(CMethodCall& node)
    {
        if (!IsStrMethod(node) || node.m_strMethod != EStrMethod::Erase) return false;
        const int32_t slot = LocalText(*node.m_object);
        if (slot < 0) return false;
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        STextOperand object;
        int32_t at = 0;
        int32_t count = 0;
        if (!Positions(node, 0, object, at, count)) {
            Undo(ops, mark);
            return false;
        }
        SSlotOp op;
        op.code = ESlotOp::TextErase;
        op.a = -1;
        op.b = slot;
        op.c = at;
        op.k = IntOf(count);
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // `find(t [, pos])` and `rfind(t [, pos])` of a text into s[target]: the
    // object, then the position, then the pattern, as the tree reads them.
    bool TextFind(CMethodCall& node, int32_t target)
    {
        if (!IsStrMethod(node)) return false;
        CNode& pattern = *node.m_arguments[0];
        const bool character = pattern.GetType() == kChar;
        if (!Quiet(pattern) || (!character && pattern.GetType() != kStr)) return false;
        STextOperand object;
        int32_t from = -1;
        if (node.m_arguments.size() > 1) {
            int32_t unused = 0;
            if (!Positions(node, 1, object, from, unused)) return false;
        } else if (!TextOperand(*node.m_object, object)) {
            return false;
        }
        SSlotOp op;
        op.code = ESlotOp::TextFind;
        op.a = target;
        op.b = InText(object);
        op.kind = node.m_strMethod == EStrMethod::RFind ? 1 : 0;
        op.k = IntOf(from);
        if (character) {
            SOperand operand;
            if (!Operand(pattern, operand)) return false;
            op.unary = 2;
            op.c = InSlot(operand);
        } else {
            STextOperand text;
            if (!TextOperand(pattern, text)) return false;
            op.unary = text.constant ? 1 : 0;
            op.c = text.constant ? text.k : text.slot;
        }
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // ---- output ----------------------------------------------------------------

    bool Output(COutput& output)
    {
        SSlotOp open;
        open.code = ESlotOp::OutOpen;
        open.begin = output.Begin();
        open.end = output.End();
        Emit(open);
        for (const COutput::SItem& item : output.m_writes) {
            const int32_t mark = m_next;
            SSlotOp op;
            op.begin = item.node->Begin();
            op.end = item.node->End();
            switch (item.write) {
            case COutput::EWrite::TokenText:
                op.code = ESlotOp::OutToken;
                op.node = item.node;
                if (ReadsSlots(*item.node)) return false;
                break;
            case COutput::EWrite::Text: {
                STextOperand text;
                if (!TextOperand(*item.node, text)) return false;
                op.code = text.constant ? ESlotOp::OutConst : ESlotOp::OutText;
                op.b = text.constant ? text.k : text.slot;
                break;
            }
            case COutput::EWrite::LineEnd:
                op.code = ESlotOp::OutLine;
                break;
            case COutput::EWrite::Format:
                op.code = ESlotOp::FormatText;
                op.c = 1;
                if (!FormatOf(*item.node, op.a)) return false;
                break;
            default: {
                SOperand number;
                if (!Operand(*item.node, number)) return false;
                op.code = ESlotOp::OutNum;
                op.b = InSlot(number);
                op.kind = NumberWrite(item.write);
                break;
            }
            }
            Emit(op);
            m_next = mark;
        }
        return true;
    }

    // How OutNum writes a number item.
    static uint8_t NumberWrite(COutput::EWrite write)
    {
        switch (write) {
        case COutput::EWrite::Char:
            return 0;
        case COutput::EWrite::Float:
            return 1;
        case COutput::EWrite::Double:
            return 2;
        case COutput::EWrite::Int:
            return 3;
        default:
            return 4;
        }
    }

    // Compiles an expression whose value is dropped: with the operations
    // of this compiler, else as a subtree left to the tree.
    bool Effect(CNode& node)
    {
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        bool compiled = EffectNative(node);
        if (!compiled) {
            Undo(ops, mark);
            compiled = Tree(node, ESlotOp::TreeRun, -1);
        }
        m_next = mark;
        return compiled;
    }

    // `push_back` of a number constant and `pop_back()` on a vector element
    // of numbers; else false.
    bool ElementChange(CMethodCall& node)
    {
        auto* name = NodeCast<CName>(node.m_object.get());
        const uint8_t type = node.m_object->GetType();
        if (name == nullptr || name->m_kind != ENameKind::Outer || !name->m_element ||
            node.m_valueMethod == nullptr || !IsVector(type))
            return false;
        SSlotOp op;
        op.code = ESlotOp::ElementChange;
        op.kind = type;
        op.name = name;
        op.node = &node;
        op.handle = Handle(*name);
        if (node.m_method == "pop_back" && node.m_arguments.empty()) {
            op.c = 1;
        } else if (node.m_method == "push_back" && node.m_arguments.size() == 1) {
            const auto* literal = NodeCast<const CLiteral>(node.m_arguments[0].get());
            const uint8_t element = ValueMethodParameter(*node.m_valueMethod, type, 0);
            if (literal == nullptr || !IsNum(literal->GetType()) || !IsNum(element)) return false;
            op.c = 0;
            op.k = Convert(literal->m_num, element);
        } else {
            return false;
        }
        Emit(op);
        return true;
    }

    // ---- the token's text and containers of variables ------------------------------

    // `xState.str()` into t[target].
    bool TokenText(CMethodCall& node, int32_t target)
    {
        if (!node.IsTokenText()) return false;
        SSlotOp op;
        op.code = ESlotOp::TokenText;
        op.a = target;
        op.node = &node;
        Emit(op);
        return true;
    }

    // The name node of a container variable of the scope chain that `node`
    // is, of a kind `IsKind` accepts; else null.
    static CName* ContainerName(CNode& node, bool (*isKind)(uint8_t))
    {
        auto* name = NodeCast<CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Outer || !isKind(name->GetType()))
            return nullptr;
        return name;
    }

    // The element kinds the container operations hold in slots.
    static bool SlotElement(uint8_t type) { return IsNum(type) || type == kStr; }

    // The name node of a container the text declared (it lives in the
    // activation's frame of values), of a kind `isKind` accepts; else null.
    CName* LocalContainer(CNode& node, bool (*isKind)(uint8_t)) const
    {
        auto* name = NodeCast<CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Slot || !isKind(name->GetType()) ||
            std::find(m_values.begin(), m_values.end(), name->m_slot) == m_values.end())
            return nullptr;
        return name;
    }

    // ContainerName, else LocalContainer.
    CName* AnyContainer(CNode& node, bool (*isKind)(uint8_t)) const
    {
        CName* name = ContainerName(node, isKind);
        return name != nullptr ? name : LocalContainer(node, isKind);
    }

    // Emits the operation on a container of a variable, or its Local twin
    // where the name is a container the text declared (found in the frame
    // of values, with no handle).
    void EmitContainer(SSlotOp op)
    {
        if (op.name->m_kind == ENameKind::Slot) {
            switch (op.code) {
            case ESlotOp::ElementMethod:
                op.code = ESlotOp::LocalMethod;
                break;
            case ESlotOp::ElementClear:
                op.code = ESlotOp::LocalClear;
                break;
            case ESlotOp::ElementPush:
                op.code = ESlotOp::LocalPush;
                break;
            case ESlotOp::ElementRead:
                op.code = ESlotOp::LocalRead;
                break;
            case ESlotOp::ElementAssign:
                op.code = ESlotOp::LocalAssign;
                break;
            case ESlotOp::MapRead:
                op.code = ESlotOp::LocalMapRead;
                break;
            case ESlotOp::MapAssign:
                op.code = ESlotOp::LocalMapAssign;
                break;
            case ESlotOp::MapAssignText:
                op.code = ESlotOp::LocalMapAssignText;
                break;
            default:
                op.code = ESlotOp::LocalAssignText;
                break;
            }
            op.handle = -1;
            op.k.i = op.name->m_slot;
        }
        Emit(op);
    }

    // `clear()` of a container variable and `push_back(e)` of a vector
    // variable of numbers or texts: the argument first, then the container,
    // as the tree's method call takes them.
    bool ContainerChange(CMethodCall& node)
    {
        if (node.m_valueMethod == nullptr) return false;
        if (node.m_method == "clear" && node.m_arguments.empty()) {
            CName* name = AnyContainer(*node.m_object, IsContainer);
            if (name == nullptr) return false;
            SSlotOp op;
            op.code = ESlotOp::ElementClear;
            op.name = name;
            op.node = &node;
            EmitContainer(op);
            return true;
        }
        if (node.m_method != "push_back" || node.m_arguments.size() != 1) return false;
        CName* name = AnyContainer(*node.m_object, IsVector);
        if (name == nullptr) return false;
        const uint8_t element = ValueMethodParameter(*node.m_valueMethod, name->GetType(), 0);
        CNode& argument = *node.m_arguments[0];
        SSlotOp op;
        op.code = ESlotOp::ElementPush;
        op.name = name;
        op.node = &node;
        if (IsNum(element) && IsNum(argument.GetType())) {
            SOperand value;
            if (!Operand(argument, value)) return false;
            op.c = 0;
            op.b = InSlot(value);
            op.kind = element;
        } else if (element == kStr && argument.GetType() == kStr) {
            STextOperand text;
            if (!TextOperand(argument, text)) return false;
            op.c = text.constant ? 2 : 1;
            op.b = text.constant ? text.k : text.slot;
        } else {
            return false;
        }
        EmitContainer(op);
        return true;
    }

    // `a = b` of two containers of one kind, each a variable's or one the
    // text declared: the value's container, then the target's, as the
    // tree's assignment finds them; else false.
    bool ContainerAssign(CAssign& node)
    {
        const uint8_t type = node.GetType();
        if (node.m_compound || !IsContainer(type)) return false;
        CName* target = AnyContainer(*node.m_target, IsContainer);
        CName* value = AnyContainer(*node.m_value, IsContainer);
        if (target == nullptr || value == nullptr || target->GetType() != type ||
            value->GetType() != type)
            return false;
        SSlotOp op;
        op.code = ESlotOp::ContainerAssign;
        op.name = target;
        op.node = value;
        op.a = target->m_kind == ENameKind::Slot ? 1 : 0;
        op.k.i = target->m_slot;
        op.c = value->m_kind == ENameKind::Slot ? 1 : 0;
        op.b = value->m_slot;
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // `v[i]` of a vector variable of numbers (`text` false, into s[target])
    // or texts (true, into t[target]): the index first, then the vector.
    bool ReadElement(CSubscript& node, int32_t target, bool text)
    {
        CName* name = AnyContainer(*node.m_object, IsVector);
        if (!node.m_container || name == nullptr || !SlotElement(node.GetType()) ||
            (node.GetType() == kStr) != text || !IsNum(node.m_index->GetType()))
            return false;
        SOperand index;
        if (!Operand(*node.m_index, index)) return false;
        SSlotOp op;
        op.code = ESlotOp::ElementRead;
        op.a = target;
        op.b = InSlot(index);
        op.c = text ? 1 : 0;
        op.kind = node.GetType();
        op.name = name;
        op.node = &node;
        EmitContainer(op);
        return true;
    }

    // `v[i] = s` and `v[i] += s` on a vector variable of texts: the value,
    // then the index, then the vector, as the tree's assignment takes them;
    // the text stored goes to t[target] unless it is negative.
    bool AssignElementText(CAssign& node, int32_t target)
    {
        auto* subscript = NodeCast<CSubscript>(node.m_target.get());
        if (subscript == nullptr || !subscript->m_container) return false;
        CName* name = AnyContainer(*subscript->m_object, IsVector);
        if (name == nullptr || node.GetType() != kStr || node.m_value->GetType() != kStr ||
            !IsNum(subscript->m_index->GetType()) || (node.m_compound && node.m_op != EOp::Add))
            return false;
        STextOperand value;
        if (!TextOperand(*node.m_value, value)) return false;
        int32_t valueSlot = InText(value);
        // The value is read before the index, which may change its slot.
        if (IsLocal(valueSlot) && WritesLocals(*subscript->m_index)) {
            STextOperand local;
            local.slot = valueSlot;
            valueSlot = Temp();
            StoreText(local, valueSlot);
        }
        SOperand index;
        if (!Operand(*subscript->m_index, index)) return false;
        SSlotOp op;
        op.code = ESlotOp::ElementAssignText;
        op.a = target;
        op.b = InSlot(index);
        op.c = valueSlot;
        op.unary = node.m_compound ? 1 : 0;
        op.name = name;
        op.node = subscript;
        op.begin = node.Begin();
        op.end = node.End();
        EmitContainer(op);
        return true;
    }

    bool EffectNative(CNode& node)
    {
        if (auto* output = NodeCast<COutput>(&node)) return Output(*output);
        if (auto* binary = NodeCast<CBinary>(&node);
            binary != nullptr && binary->m_kind == kFormat) {
            int32_t format = -1;
            return FormatOf(*binary, format);
        }
        if (auto* method = NodeCast<CMethodCall>(&node);
            method != nullptr &&
            (ElementChange(*method) || ContainerChange(*method) || TextErase(*method) ||
             TextChange(*method) || DocumentCall(*method, -1)))
            return true;
        if (auto* assign = NodeCast<CAssign>(&node)) {
            if (ContainerAssign(*assign)) return true;
            if (NodeCast<CSubscript>(assign->m_target.get()) != nullptr)
                return assign->GetType() == kStr
                           ? AssignElementText(*assign, -1) || AssignMapText(*assign, -1)
                           : AssignElement(*assign, -1) || AssignMapElement(*assign, -1);
            if (LocalText(*assign->m_target) >= 0) return AssignText(*assign);
            if (TextName(*assign->m_target) != nullptr) return AssignTextName(*assign, -1);
            return ScopeName(*assign->m_target) != nullptr ? AssignName(*assign, -1)
                                                           : Assign(*assign);
        }
        if (auto* step = NodeCast<CIncDec>(&node)) return IncDec(*step, -1);
        if (auto* call = NodeCast<CCall>(&node); call != nullptr && call->GetType() == kVoid)
            return Call(*call, -1);
        if (IsNum(node.GetType())) return Into(node, Temp());
        if (node.GetType() == kStr) return TextInto(node, Temp());
        return false;
    }

    // ---- maps of variables and changes of str locals ---------------------------------

    // The map variable a subscript with a text key reaches whose elements
    // are numbers or texts, else null.
    CName* MapOf(CSubscript& node) const
    {
        CName* name = AnyContainer(*node.m_object, IsMap);
        if (!node.m_container || name == nullptr || !SlotElement(node.GetType()) ||
            node.m_index->GetType() != kStr)
            return nullptr;
        return name;
    }

    // `m[k]` of a map variable of numbers (`text` false, into s[target]) or
    // texts (true, into t[target]): the key first, then the map, as the
    // tree's subscript takes them.
    bool ReadMapElement(CSubscript& node, int32_t target, bool text)
    {
        CName* name = MapOf(node);
        if (name == nullptr || (node.GetType() == kStr) != text) return false;
        STextOperand key;
        if (!TextOperand(*node.m_index, key)) return false;
        SSlotOp op;
        op.code = ESlotOp::MapRead;
        op.a = target;
        op.b = InText(key);
        op.c = text ? 1 : 0;
        op.kind = node.GetType();
        op.name = name;
        op.node = &node;
        EmitContainer(op);
        return true;
    }

    // `m[k] = e` and `m[k] op= e` on a number of a map variable: the value,
    // then the key, then the map, as the tree's assignment takes them.
    bool AssignMapElement(CAssign& node, int32_t target)
    {
        auto* subscript = NodeCast<CSubscript>(node.m_target.get());
        CName* name = subscript != nullptr ? MapOf(*subscript) : nullptr;
        if (name == nullptr || !IsNum(node.GetType()) || !IsNum(node.m_value->GetType()) ||
            (node.m_compound && !IsNum(node.m_kind)))
            return false;
        SOperand value;
        if (!Operand(*node.m_value, value)) return false;
        // The value is read before the key, which may change its slot.
        if (IsLocal(value.slot) && WritesLocals(*subscript->m_index)) {
            const int32_t copy = Temp();
            Store(value, copy, value.type);
            value.slot = copy;
        }
        const int32_t valueSlot = InSlot(value);
        STextOperand key;
        if (!TextOperand(*subscript->m_index, key)) return false;
        SSlotOp op;
        op.code = ESlotOp::MapAssign;
        op.a = target;
        op.b = InText(key);
        op.c = valueSlot;
        op.op = node.m_op;
        op.kind = node.m_kind;
        op.unary = node.m_compound ? 1 : 0;
        op.k.type = node.GetType();
        op.name = name;
        op.node = subscript;
        op.begin = node.Begin();
        op.end = node.End();
        EmitContainer(op);
        return true;
    }

    // `m[k] = s` and `m[k] += s` on a text of a map variable: the value,
    // then the key, then the map; the text stored goes to t[target] unless
    // it is negative.
    bool AssignMapText(CAssign& node, int32_t target)
    {
        auto* subscript = NodeCast<CSubscript>(node.m_target.get());
        CName* name = subscript != nullptr ? MapOf(*subscript) : nullptr;
        if (name == nullptr || node.GetType() != kStr || node.m_value->GetType() != kStr ||
            (node.m_compound && node.m_op != EOp::Add))
            return false;
        STextOperand value;
        if (!TextOperand(*node.m_value, value)) return false;
        int32_t valueSlot = InText(value);
        // The value is read before the key, which may change its slot.
        if (IsLocal(valueSlot) && WritesLocals(*subscript->m_index)) {
            STextOperand local;
            local.slot = valueSlot;
            valueSlot = Temp();
            StoreText(local, valueSlot);
        }
        STextOperand key;
        if (!TextOperand(*subscript->m_index, key)) return false;
        SSlotOp op;
        op.code = ESlotOp::MapAssignText;
        op.a = target;
        op.b = InText(key);
        op.c = valueSlot;
        op.unary = node.m_compound ? 1 : 0;
        op.name = name;
        op.node = subscript;
        op.begin = node.Begin();
        op.end = node.End();
        EmitContainer(op);
        return true;
    }

    // `replace(pos, n, t)`, `insert(pos, t)`, `append(t)` and `clear()` of a
    // str local whose result is dropped, with arguments that change nothing
    // (so that the text is the same taken before them, as the tree takes it,
    // or after) and a text, not a character, to put in; else false, with
    // nothing emitted.
    bool TextChange(CMethodCall& node)
    {
        if (!IsStrMethod(node)) return false;
        std::size_t positions = 0;
        char change = 0;
        switch (node.m_strMethod) {
        case EStrMethod::Replace:
            positions = 2;
            change = 'r';
            break;
        case EStrMethod::Insert:
            positions = 1;
            change = 'i';
            break;
        case EStrMethod::Append:
            change = 'a';
            break;
        case EStrMethod::Clear:
            change = 'c';
            break;
        default:
            return false;
        }
        const int32_t slot = LocalText(*node.m_object);
        const std::size_t count = positions + (change == 'c' ? 0 : 1);
        if (slot < 0 || node.m_arguments.size() != count) return false;
        for (std::size_t i = 0; i < count; ++i) {
            const CNode& argument = *node.m_arguments[i];
            if (!Quiet(argument) ||
                (i < positions ? !IsNum(argument.GetType()) : argument.GetType() != kStr))
                return false;
        }
        SSlotOp op;
        op.code = ESlotOp::TextChange;
        op.a = -1;
        op.b = slot;
        op.c = -1;
        op.k = IntOf(-1);
        op.unary = change;
        op.begin = node.Begin();
        op.end = node.End();
        for (std::size_t i = 0; i < positions; ++i) {
            SOperand position;
            if (!Operand(*node.m_arguments[i], position)) return false;
            if (i == 0)
                op.c = InSlot(position);
            else
                op.k = IntOf(InSlot(position));
        }
        if (count > positions) {
            STextOperand text;
            if (!TextOperand(*node.m_arguments[positions], text)) return false;
            op.a = InText(text);
        }
        Emit(op);
        return true;
    }

    // ---- formats, built-ins and the parse state's questions --------------------------

    // The slot, in the activation's frame of values, of the format `node`
    // is: a format the text declared, or one fed with `%` (each argument fed
    // in the tree's order, the format itself read first); else false.
    bool FormatOf(CNode& node, int32_t& slot)
    {
        if (const auto* name = NodeCast<const CName>(&node)) {
            if (name->m_kind != ENameKind::Slot || name->GetType() != kFormat ||
                std::find(m_values.begin(), m_values.end(), name->m_slot) == m_values.end())
                return false;
            slot = name->m_slot;
            return true;
        }
        auto* feed = NodeCast<CBinary>(&node);
        if (feed == nullptr || feed->m_kind != kFormat || StackLow() ||
            !FormatOf(*feed->m_left, slot))
            return false;
        const int32_t mark = m_next;
        SSlotOp op;
        op.code = ESlotOp::FormatFeed;
        op.a = slot;
        op.begin = feed->Begin();
        op.end = feed->End();
        const uint8_t type = feed->m_right->GetType();
        if (IsNum(type)) {
            SOperand number;
            if (!Operand(*feed->m_right, number)) return false;
            op.b = InSlot(number);
            op.kind = type;
        } else if (type == kStr) {
            STextOperand text;
            if (!TextOperand(*feed->m_right, text)) return false;
            op.b = InText(text);
            op.c = 1;
        } else {
            return false;  // a format fed with another format's text
        }
        Emit(op);
        m_next = mark;
        return true;
    }

    // `f.str()` of a format of FormatOf into t[target]; else false.
    bool FormatText(CMethodCall& node, int32_t target)
    {
        if (node.m_valueMethod == nullptr || node.m_object->GetType() != kFormat ||
            node.m_method != "str" || !node.m_arguments.empty())
            return false;
        SSlotOp op;
        op.code = ESlotOp::FormatText;
        if (!FormatOf(*node.m_object, op.a)) return false;
        op.b = target;
        op.begin = node.Begin();
        op.end = node.End();
        Emit(op);
        return true;
    }

    // stoi, stod, itos, dtos and the path and file functions whose
    // arguments are texts, into s[target] or t[target] as the result's kind
    // says (`target` negative: a number not read, in a temporary).
    bool Builtin(CCall& node, int32_t target)
    {
        const uint8_t type = node.GetType();
        if (!IsNum(type) && type != kStr) return false;
        SSlotOp op;
        op.code = ESlotOp::Builtin;
        op.kind = type;
        op.unary = static_cast<char>(node.m_kind);
        op.c = type == kStr ? 1 : 0;
        op.a = target >= 0 ? target : Temp();
        op.node = &node;
        op.begin = node.Begin();
        op.end = node.End();
        switch (node.m_kind) {
        case ECallKind::Stoi:
        case ECallKind::Stod: {
            if (node.m_arguments[0]->GetType() != kStr) return false;
            STextOperand text;
            if (!TextOperand(*node.m_arguments[0], text)) return false;
            op.b = InText(text);
            break;
        }
        case ECallKind::Itos:
        case ECallKind::Dtos: {
            SOperand number;
            if (!Operand(*node.m_arguments[0], number)) return false;
            op.b = InSlot(number);
            break;
        }
        case ECallKind::File: {
            // Each text in a slot of its own, read in order.
            if (node.m_arguments.size() > 2) return false;
            m_usesTexts = true;
            op.k.i = static_cast<int64_t>(node.m_arguments.size());
            op.b = m_next;
            for (std::size_t i = 0; i < node.m_arguments.size(); ++i) (void)Temp();
            for (std::size_t i = 0; i < node.m_arguments.size(); ++i)
                if (node.m_arguments[i]->GetType() != kStr ||
                    !TextInto(*node.m_arguments[i], op.b + static_cast<int32_t>(i)))
                    return false;
            break;
        }
        default:
            return false;
        }
        Emit(op);
        return true;
    }

    // A question to `xState` (a method that changes nothing) whose
    // arguments are literals and locals, which read the same before and
    // after the state is found: its number into s[target] or its text into
    // t[target]; else false, with nothing emitted.
    bool StateQuery(CMethodCall& node, int32_t target)
    {
        if (node.m_stateMethod == nullptr || node.m_stateMethod->changes || node.IsTokenText() ||
            node.m_arguments.size() > kMaxStateArguments)
            return false;
        const uint8_t type = node.GetType();
        if (!IsNum(type) && type != kStr) return false;
        const char* parameters = node.m_stateMethod->signature.parameters;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            const CNode& argument = *node.m_arguments[i];
            const bool text = parameters[i] == 's';
            if ((text ? argument.GetType() != kStr : !IsNum(argument.GetType())) ||
                (NodeCast<const CLiteral>(&argument) == nullptr &&
                 (text ? LocalText(argument) : LocalSlot(argument)) < 0))
                return false;
        }
        SSlotOp op;
        op.code = ESlotOp::StateQuery;
        op.a = target;
        op.kind = type;
        op.k.i = static_cast<int64_t>(node.m_arguments.size());
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i)
            if (parameters[i] == 's') op.unary = static_cast<char>(op.unary | (1 << i));
        op.c = type == kStr ? 1 : 0;
        op.b = m_next;
        op.node = &node;
        op.begin = node.Begin();
        op.end = node.End();
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) (void)Temp();
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            const auto slot = op.b + static_cast<int32_t>(i);
            if (parameters[i] == 's' ? !TextInto(*node.m_arguments[i], slot)
                                     : !Into(*node.m_arguments[i], slot))
                return false;
        }
        if (op.c == 1) m_usesTexts = true;
        Emit(op);
        return true;
    }

    // ---- values of other kinds and the document ---------------------------------------

    // The slot, in the activation's frame of values, of the value of
    // another kind the text declared that `node` names; else -1.
    int32_t LocalValue(const CNode& node) const
    {
        const auto* name = NodeCast<const CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Slot || IsNum(name->GetType()) ||
            name->GetType() == kStr ||
            std::find(m_values.begin(), m_values.end(), name->m_slot) == m_values.end())
            return -1;
        return name->m_slot;
    }

    // The name node of a variable of the scope chain of another kind than
    // a number or a str that `node` is; else null.
    static CName* OuterValue(CNode& node)
    {
        auto* name = NodeCast<CName>(&node);
        if (name == nullptr || name->m_kind != ENameKind::Outer || IsNum(name->GetType()) ||
            name->GetType() == kStr)
            return nullptr;
        return name;
    }

    // A method of a document node or of `xState`'s document whose
    // arguments are texts, on a dnode the text declared, on `xState` or on
    // the node such a call gives: the arguments, then the object, then the
    // method, as the tree's call takes them. Its result into s[target] (a
    // number), t[target] (a text) or the frame of values at `target` (a
    // dnode); none when `target` is negative. Else false.
    bool DocumentCall(CMethodCall& node, int32_t target)
    {
        if (node.m_nodeMethod != nullptr) return NodeCall(node, target);
        const SValueMethod* method = node.m_valueMethod;
        const uint8_t object = node.m_object->GetType();
        if (method == nullptr || (object != kDNode && object != kState) ||
            node.m_arguments.size() > 2 || StackLow())
            return false;
        const uint8_t type = node.GetType();
        if (!IsNum(type) && type != kStr && type != kDNode && type != kVoid) return false;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i)
            if (ValueMethodParameter(*method, object, i) != kStr ||
                node.m_arguments[i]->GetType() != kStr)
                return false;
        SSlotOp op;
        op.code = ESlotOp::DocumentCall;
        op.a = target;
        op.kind = type;
        op.unary = static_cast<char>(node.m_arguments.size());
        op.node = &node;
        op.begin = node.Begin();
        op.end = node.End();
        m_usesTexts = true;  // the activations are counted as those of code with texts
        op.b = m_next;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) (void)Temp();
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i)
            if (!TextInto(*node.m_arguments[i], op.b + static_cast<int32_t>(i))) return false;
        if (object == kState) {
            const auto* name = NodeCast<const CName>(node.m_object.get());
            if (name == nullptr || name->m_kind != ENameKind::State) return false;
            op.c = 1;
        } else if (const int32_t local = LocalValue(*node.m_object); local >= 0) {
            op.c = 0;
            op.k.i = local;
        } else if (CName* name = OuterValue(*node.m_object)) {
            op.c = 3;
            op.name = name;
        } else {
            // The node a call gives, held in a slot of its own until the
            // method ran, as the tree holds it.
            auto* inner = NodeCast<CMethodCall>(node.m_object.get());
            const int32_t held = Temp();
            if (inner == nullptr || !DocumentCall(*inner, held)) return false;
            m_values.push_back(held);
            op.c = 2;
            op.k.i = held;
        }
        Emit(op);
        return true;
    }

    // An operation of a node the text declared whose arguments are numbers
    // and texts: the arguments, then the node, then the operation, as the
    // tree's call takes them; its number into s[target] or its text into
    // t[target] (a node or nothing only when `target` is negative). Else
    // false.
    bool NodeCall(CMethodCall& node, int32_t target)
    {
        const SNodeMethod* method = node.m_nodeMethod;
        const auto* name = NodeCast<const CName>(node.m_object.get());
        const int32_t object = LocalValue(*node.m_object);
        if (method == nullptr || name == nullptr || name->GetType() != kNode || object < 0 ||
            node.m_arguments.size() > kMaxNodeArguments || StackLow())
            return false;
        const uint8_t type = node.GetType();
        if (!IsNum(type) && type != kStr && target >= 0) return false;
        const char* parameters = method->signature.parameters;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            const uint8_t argument = node.m_arguments[i]->GetType();
            if (parameters[i] == 'N' || (parameters[i] == 's') != (argument == kStr) ||
                (argument != kStr && !IsNum(argument)))
                return false;
        }
        SSlotOp op;
        op.code = ESlotOp::NodeCall;
        op.a = target;
        op.kind = type;
        op.unary = static_cast<char>(node.m_arguments.size());
        op.k.i = object;
        op.node = &node;
        op.begin = node.Begin();
        op.end = node.End();
        m_usesTexts = true;  // the activations are counted as those of code with texts
        op.b = m_next;
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) (void)Temp();
        for (std::size_t i = 0; i < node.m_arguments.size(); ++i) {
            const auto slot = op.b + static_cast<int32_t>(i);
            if (parameters[i] == 's' ? !TextInto(*node.m_arguments[i], slot)
                                     : !Into(*node.m_arguments[i], slot))
                return false;
        }
        Emit(op);
        return true;
    }

    // A declaration of a value of another kind whose first value needs no
    // code of the tree: none (a default value), a value the text declared,
    // a format of a text, or the dnode of a document call. Else false, with
    // nothing emitted that the caller does not undo.
    bool DeclValue(CDecl& decl)
    {
        const uint8_t type = decl.m_declType;
        const bool heap = IsContainer(type) || type == kFormat || type == kDNode;
        SSlotOp op;
        op.code = ESlotOp::DeclValue;
        op.a = decl.m_slot;
        op.kind = type;
        op.unary = decl.m_isConst ? 1 : 0;
        op.k.i = decl.m_topLevel ? TextConstant(decl.m_name) : -1;
        if (decl.m_init == nullptr) {
            if (!heap && type != kNode) return false;
            op.c = 0;
        } else {
            if (!heap || StackLow()) return false;
            CNode& init = *decl.m_init;
            op.begin = init.Begin();
            op.end = init.End();
            auto* format = NodeCast<CFormatNew>(&init);
            auto* call = NodeCast<CMethodCall>(&init);
            if (const int32_t local = LocalValue(init); local >= 0) {
                op.c = 1;
                op.b = local;
            } else if (CName* name = OuterValue(init)) {
                op.c = 4;
                op.name = name;
            } else if (format != nullptr && format->m_source->GetType() == kFormat &&
                       LocalValue(*format->m_source) >= 0) {
                op.c = 5;
                op.b = LocalValue(*format->m_source);
            } else if (format != nullptr && format->m_source->GetType() == kStr) {
                op.c = 2;
                op.b = Temp();
                if (!TextInto(*format->m_source, op.b)) return false;
            } else if (call != nullptr && call->GetType() == kDNode) {
                if (!DocumentCall(*call, decl.m_slot)) return false;
                op.c = 3;
            } else {
                return false;
            }
        }
        m_usesTexts = true;  // the activations are counted as those of code with texts
        m_values.push_back(decl.m_slot);
        Emit(op);
        return true;
    }

    // ---- statements ------------------------------------------------------------

    bool Statement(CStatement& statement)
    {
        if (auto* expression = dynamic_cast<CExprStatement*>(&statement))
            return Effect(expression->Expression());
        if (auto* decl = dynamic_cast<CDecl*>(&statement)) return Decl(*decl);
        if (auto* block = dynamic_cast<CBlock*>(&statement)) return Statements(block->m_statements);
        if (auto* branch = dynamic_cast<CIf*>(&statement)) return If(*branch);
        if (auto* loop = dynamic_cast<CLoop*>(&statement)) return Loop(*loop);
        if (auto* jump = dynamic_cast<CJump*>(&statement)) return Jump(*jump);
        if (auto* ret = dynamic_cast<CReturn*>(&statement)) return Return(*ret);
        return dynamic_cast<CEmpty*>(&statement) != nullptr;
    }

    // A declaration at the top level of an action: its slot, as a block's
    // declaration has one, and the scope's member, which takes the slot's
    // last value when the action ends (RunReturningAction).
    bool MemberDecl(CDecl& decl)
    {
        // A str member is made with a copy of the slot's text (as the tree's
        // declaration makes a value of its own each run); when a later
        // operation changes the slot, the action's end swaps the slot's last
        // text into it, so the next run's slot keeps a buffer to reuse.
        if (!m_action || decl.m_slot < 0) return DeclRefused(decl);
        // A node or a container: the tree's declaration makes the member,
        // which shares the value with the slot of the activation's frame of
        // values, so the two never part.
        if (!IsNum(decl.m_declType) && decl.m_declType != kStr) return ValueDecl(decl);
        if (!SlotDecl(decl)) return false;
        SSlotOp op;
        op.code = decl.m_declType == kStr ? ESlotOp::MemberText : ESlotOp::Member;
        op.a = decl.m_slot;
        op.b = TextConstant(decl.m_name);
        op.c = decl.m_isConst ? 1 : 0;
        op.kind = decl.m_declType;
        m_members.push_back(op.a);
        Emit(op);
        return true;
    }

public:
    // Whether the operations let no other code run while a member declared
    // at the top level lives: code that may name it (a call, a subtree left
    // to the tree) would find it out of step with the slot.
    bool MembersStayInStep() const
    {
        if (m_members.empty()) return true;
        return std::none_of(m_ops.begin(), m_ops.end(), [](const SSlotOp& op) {
            // A declaration of a node or a container without a first value
            // runs no code that could name a member.
            if (op.code == ESlotOp::TreeDecl &&
                static_cast<const CDecl*>(op.node)->m_init == nullptr)
                return false;
            if (RunsOtherCode(op)) return true;
            switch (op.code) {
            case ESlotOp::ReturnAction:
                return op.c == 3;
            default:
                return false;
            }
        });
    }

private:
    bool Decl(CDecl& decl)
    {
        if (decl.m_topLevel) return MemberDecl(decl);
        return SlotDecl(decl);
    }

    // A declaration that does not compile, named by its kind.
    bool DeclRefused(const CDecl& decl)
    {
        if (decl.m_declType == kStr && decl.m_topLevel)
            return Refuse("a top-level str declaration");
        if (IsNum(decl.m_declType) || decl.m_declType == kStr)
            return Refuse("a declaration the scope shares");
        return Refuse("a declaration of a " + itp::TypeName(decl.m_declType));
    }

    bool SlotDecl(CDecl& decl)
    {
        if (decl.m_declType == kStr && decl.m_slot >= 0) {
            m_usesTexts = true;
            if (decl.m_init == nullptr) {
                SSlotOp clear;
                clear.code = ESlotOp::TextClear;
                clear.a = decl.m_slot;
                Emit(clear);
                return true;
            }
            return TextInto(*decl.m_init, decl.m_slot);
        }
        if (!IsNum(decl.m_declType) && decl.m_declType != kStr && decl.m_slot >= 0)
            return ValueDecl(decl);
        if (!IsNum(decl.m_declType) || decl.m_slot < 0) return DeclRefused(decl);
        if (decl.m_init == nullptr) {
            SSlotOp op;
            op.code = ESlotOp::Const;
            op.a = decl.m_slot;
            op.k = MakeInt(0, decl.m_declType);
            Emit(op);
            return true;
        }
        const int32_t mark = m_next;
        SOperand value;
        const bool compiled = Operand(*decl.m_init, value);
        if (compiled) Store(value, decl.m_slot, decl.m_declType);
        m_next = mark;
        return compiled;
    }

    // A declaration of a value of another kind: run by the tree in the
    // activation's frame of values, its initial value reading the locals
    // handed over as a piece's are.
    bool ValueDecl(CDecl& decl)
    {
        const std::size_t ops = m_ops.size();
        const int32_t mark = m_next;
        const std::size_t texts = m_texts.size();
        if (DeclValue(decl)) {
            m_next = mark;
            return true;
        }
        Undo(ops, mark);
        m_texts.resize(texts);
        std::vector<CSlotCode::SSpilled> slots;
        if (decl.m_init != nullptr && !SpilledSlots(*decl.m_init, slots))
            return Refuse("a piece left to the tree reads a local");
        std::sort(slots.begin(), slots.end(),
                  [](const CSlotCode::SSpilled& x, const CSlotCode::SSpilled& y) {
                      return x.slot < y.slot;
                  });
        slots.erase(std::unique(slots.begin(), slots.end(),
                                [](const CSlotCode::SSpilled& x, const CSlotCode::SSpilled& y) {
                                    return x.slot == y.slot;
                                }),
                    slots.end());
        m_spills.push_back(std::move(slots));
        m_usesTexts = true;  // the activations are counted as those of code with texts
        m_values.push_back(decl.m_slot);
        SSlotOp op;
        op.code = ESlotOp::TreeDecl;
        op.a = decl.m_slot;
        op.c = static_cast<int32_t>(m_spills.size());
        op.node = &decl;
        op.begin = decl.Begin();
        op.end = decl.End();
        Emit(op);
        return true;
    }

    // Jumps to the end of the code when the condition is false: its jump's index.
    bool Condition(CNode& condition, std::size_t& jump)
    {
        const int32_t mark = m_next;
        // `!x` jumps when x holds.
        CNode* tested = &condition;
        bool whenTrue = false;
        while (auto* negation = NodeCast<CUnary>(tested)) {
            if (negation->m_op != '!') break;
            tested = negation->m_operand.get();
            whenTrue = !whenTrue;
        }
        SOperand value;
        if (!Operand(*tested, value)) return false;
        jump = Emit(JumpOn(whenTrue, InSlot(value)));
        m_next = mark;
        return true;
    }

    bool If(CIf& branch)
    {
        std::size_t toElse = 0;
        if (!Condition(*branch.m_condition, toElse)) return false;
        if (!Statement(*branch.m_then)) return false;
        if (branch.m_else == nullptr) {
            Patch(toElse, Here());
            return true;
        }
        SSlotOp jump;
        jump.code = ESlotOp::Jump;
        const std::size_t toEnd = Emit(jump);
        Patch(toElse, Here());
        if (!Statement(*branch.m_else)) return false;
        Patch(toEnd, Here());
        return true;
    }

    // A pass: (condition), body, then at `continue` (the do-while's
    // condition), the step and the pass count, as the tree's loop runs them.
    bool Loop(CLoop& loop)
    {
        if (loop.m_init != nullptr && !Statement(*loop.m_init)) return false;
        const int32_t top = Here();
        std::vector<std::size_t> exits;
        const bool doWhile = loop.m_kind == CLoop::EKind::DoWhile;
        if (!doWhile && loop.m_condition != nullptr) {
            std::size_t exit = 0;
            if (!Condition(*loop.m_condition, exit)) return false;
            exits.push_back(exit);
        }
        m_loops.emplace_back();
        if (!Statement(*loop.m_body)) return false;
        SLoop jumps = std::move(m_loops.back());
        m_loops.pop_back();
        for (const std::size_t jump : jumps.continues) Patch(jump, Here());
        if (doWhile) {
            std::size_t exit = 0;
            if (loop.m_condition == nullptr || !Condition(*loop.m_condition, exit)) return false;
            exits.push_back(exit);
        }
        if (loop.m_step != nullptr && !Effect(*loop.m_step)) return false;
        SSlotOp pass;
        pass.code = ESlotOp::Pass;
        pass.begin = loop.Begin();
        pass.end = loop.End();
        Emit(pass);
        SSlotOp back;
        back.code = ESlotOp::Jump;
        back.a = top;
        Emit(back);
        for (const std::size_t jump : exits) Patch(jump, Here());
        for (const std::size_t jump : jumps.breaks) Patch(jump, Here());
        return true;
    }

    bool Jump(CJump& jump)
    {
        if (m_loops.empty()) return false;
        SSlotOp op;
        op.code = ESlotOp::Jump;
        const std::size_t at = Emit(op);
        if (jump.m_flow == EFlow::Break)
            m_loops.back().breaks.push_back(at);
        else
            m_loops.back().continues.push_back(at);
        return true;
    }

    // An action's `return`: its value, boxed as the tree's return boxes it,
    // goes to the grammar.
    bool ReturnFromAction(CReturn& ret)
    {
        const int32_t mark = m_next;
        SSlotOp op;
        op.code = ESlotOp::ReturnAction;
        op.begin = ret.Begin();
        op.end = ret.End();
        if (ret.m_value == nullptr) {
            op.c = 0;
        } else if (const uint8_t type = ret.m_value->GetType(); IsNum(type)) {
            SOperand value;
            if (!Operand(*ret.m_value, value)) return false;
            op.c = 1;
            op.a = InSlot(value);
            op.kind = type;
        } else if (type == kStr) {
            STextOperand value;
            if (!TextOperand(*ret.m_value, value)) return false;
            op.c = 2;
            op.a = InText(value);
        } else {
            if (ReadsSlots(*ret.m_value)) return Refuse("a piece left to the tree reads a local");
            op.c = 3;
            op.kind = type;
            op.node = ret.m_value.get();
        }
        m_next = mark;
        Emit(op);
        return true;
    }

    bool Return(CReturn& ret)
    {
        if (m_action) return ReturnFromAction(ret);
        SSlotOp op;
        op.code = ESlotOp::ReturnNone;
        if (ret.m_value == nullptr) {
            Emit(op);
            return true;
        }
        const int32_t mark = m_next;
        if (m_result == kStr && ret.m_value->GetType() == kStr) {
            // `return f(...)`: the callee's text goes straight to this result's place.
            const std::size_t ops = m_ops.size();
            if (auto* call = NodeCast<CCall>(ret.m_value.get());
                call != nullptr && CallText(*call, Temp()) &&
                m_ops.back().code == ESlotOp::CallText) {
                m_ops.back().code = ESlotOp::ReturnCallText;
                m_next = mark;
                return true;
            }
            Undo(ops, mark);
            STextOperand value;
            if (!TextOperand(*ret.m_value, value)) return false;
            op.code = ESlotOp::ReturnText;
            op.a = InText(value);
            m_next = mark;
            Emit(op);
            return true;
        }
        if (!IsNum(ret.m_value->GetType()))
            return Refuse("a return of a " + itp::TypeName(ret.m_value->GetType()));
        if (IsNum(m_result)) {
            // Converted to the declared kind, as the tree hands a number back.
            SOperand value;
            if (!Operand(*ret.m_value, value)) return false;
            op.code = ESlotOp::Return;
            op.a = InSlot(value);
            op.kind = m_result;
        } else if (m_result == kVoid || m_result == kUndefined) {
            // The value is worked out and dropped.
            if (!Effect(*ret.m_value)) return false;
        } else {
            return false;
        }
        m_next = mark;
        Emit(op);
        return true;
    }

public:
    // An expression text the engine hands over whole (a condition, a
    // production's argument, a parameter's default): its value, a number
    // converted to `type` or a text, ends the code as an action's `return`
    // hands its value back. Only where the tree's value is a new value too
    // (a literal, an operator, `?:`): a name, an element, an assignment or
    // a call gives the variable itself, which a reference parameter shares.
    bool WholeExpression(CNode& node, uint8_t type)
    {
        if (NodeCast<const CLiteral>(&node) == nullptr &&
            NodeCast<const CBinary>(&node) == nullptr && NodeCast<const CUnary>(&node) == nullptr &&
            NodeCast<const CConditional>(&node) == nullptr)
            return Refuse("an expression whose value is a variable or a call's");
        SSlotOp op;
        op.code = ESlotOp::ReturnAction;
        op.begin = node.Begin();
        op.end = node.End();
        if (IsNum(node.GetType()) && IsNum(type)) {
            SOperand value;
            if (!Operand(node, value)) return false;
            op.c = 1;
            op.a = InSlot(value);
            op.kind = type;
        } else if (node.GetType() == kStr && type == kStr) {
            STextOperand value;
            if (!TextOperand(node, value)) return false;
            op.c = 2;
            op.a = InText(value);
        } else {
            return Refuse("an expression of a " + itp::TypeName(node.GetType()));
        }
        // Left whole to the tree, the code would only add its loop.
        if (std::any_of(m_ops.begin(), m_ops.end(),
                        [&node](const SSlotOp& made) { return made.node == &node; }))
            return Refuse("an expression the compiler leaves whole to the tree");
        Emit(op);
        return true;
    }

private:
    std::vector<SSlotOp> m_ops;
    std::vector<int32_t> m_members;  // the slot of each top-level declaration
    // The names of the vectors whose operations keep a handle (SSlotOp::handle).
    std::vector<std::string> m_handleNames;
    std::vector<SLoop> m_loops;        // loops around the statement being compiled, innermost last
    int32_t m_locals;                  // slots of the text itself (parameters first)
    int32_t m_next;                    // the next free temporary
    int32_t m_top;                     // slots needed so far
    uint8_t m_result;                  // the declared result kind
    bool m_action;                     // an action's code (see the constructor)
    std::vector<std::string> m_texts;  // the texts of the constants
    bool m_usesTexts = false;          // the code has text slots
    // The locals each piece left to the tree reads (SpillFor).
    std::vector<std::vector<CSlotCode::SSpilled>> m_spills;
    // The slots of the values of other kinds declared (ValueDecl).
    std::vector<int32_t> m_values;
    // Why the text stays a tree: the first construct that refused, named
    // where the refusal is one a reader can act on (WhyNotCompiled).
    std::string m_reason;
};

std::unique_ptr<CSlotCode> CSlotCode::Compile(const std::vector<StatementPtr>& statements,
                                              const std::vector<uint8_t>& parameters, int32_t slots,
                                              uint8_t result)
{
    if (!IsNum(result) && result != kStr && result != kVoid && result != kUndefined) return nullptr;
    if (!std::all_of(parameters.begin(), parameters.end(), [](uint8_t kind) {
            return IsNum(kind) || kind == kStr || IsParameterValue(kind);
        }))
        return nullptr;
    // A str parameter is a text slot, which RunWithTexts fills, and a
    // parameter of another kind a slot of the frame of values, which
    // RunWithValues fills; their number slots hold an int nobody reads.
    std::vector<uint8_t> numbers = parameters;
    std::vector<int32_t> texts;
    std::vector<int32_t> values;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == kStr)
            texts.push_back(static_cast<int32_t>(i));
        else if (IsParameterValue(numbers[i]))
            values.push_back(static_cast<int32_t>(i));
        else
            continue;
        numbers[i] = kInt;
    }
    std::unique_ptr<CSlotCode> code = Build(statements, numbers, slots, result, false, values);
    if (code != nullptr && !texts.empty()) {
        code->m_textParameters = std::move(texts);
        code->m_usesTexts = true;
    }
    if (code != nullptr) code->m_valueParameters = std::move(values);
    return code;
}

SNum CSlotCode::RunWithTexts(CInterpreterCore& core, const SNum* arguments,
                             const std::string* const* texts, std::string* text)
{
    m_textArguments = texts;
    return Run(core, arguments, text);
}

SNum CSlotCode::RunWithValues(CInterpreterCore& core, const SNum* arguments,
                              const std::string* const* texts, const itp::CVariable* values,
                              std::string* text)
{
    m_textArguments = texts;
    m_valueArguments = values;
    return Run(core, arguments, text);
}

std::unique_ptr<CSlotCode> CSlotCode::CompileAction(const std::vector<StatementPtr>& statements,
                                                    int32_t slots)
{
    return Build(statements, {}, slots, kVoid, true);
}

namespace {

// Whether `op` may write the number slot `slot` (or, as a call or a piece
// left to the tree does, slots it does not name): a guess on the safe side,
// as an operation whose `a` is the slot for any other reason counts too.
bool MayWriteSlot(const SSlotOp& op, int32_t slot)
{
    if (RunsOtherCode(op)) return true;
    switch (op.code) {
    case ESlotOp::IncDec:
        return op.a == slot || op.b == slot;
    case ESlotOp::RefsIn:
        return true;
    // Those whose `a`, where they have one, names no slot they write.
    case ESlotOp::Jump:
    case ESlotOp::JumpIf:
    case ESlotOp::JumpIfNot:
    case ESlotOp::Pass:
    case ESlotOp::Return:
    case ESlotOp::ReturnNone:
    case ESlotOp::ReturnText:
    case ESlotOp::ReturnAction:
    case ESlotOp::Member:
    case ESlotOp::MemberText:
    case ESlotOp::RefsOut:
    case ESlotOp::OutOpen:
    case ESlotOp::OutConst:
    case ESlotOp::OutText:
    case ESlotOp::OutToken:
    case ESlotOp::OutLine:
    case ESlotOp::OutNum:
    case ESlotOp::ElementChange:
    case ESlotOp::ElementClear:
    case ESlotOp::ElementPush:
    case ESlotOp::ForgetHandles:
    case ESlotOp::LocalClear:
    case ESlotOp::LocalPush:
    case ESlotOp::ContainerAssign:
        return false;
    default:
        return op.a == slot;
    }
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count, then a slot
int32_t CSlotCode::PlaceHandles(std::vector<SSlotOp>& ops, int32_t count, int32_t frameSize)
{
    // A vector that one operation names is found as without a handle,
    // which would only add its forgetting; the others' handles are
    // numbered anew.
    std::vector<int32_t> uses(static_cast<std::size_t>(count), 0);
    for (const SSlotOp& op : ops)
        if (op.handle >= 0) ++uses[static_cast<std::size_t>(op.handle)];
    std::vector<int32_t> renumbered(uses.size(), -1);
    int32_t kept = 0;
    for (std::size_t i = 0; i < uses.size(); ++i)
        if (uses[i] > 1) renumbered[i] = kept++;
    for (SSlotOp& op : ops)
        if (op.handle >= 0) op.handle = renumbered[static_cast<std::size_t>(op.handle)];
    if (kept == 0) return 0;
    count = kept;
    // A handle stays valid while only this code's operations run: none of
    // them replaces a variable's value or declares a name of the scope
    // chain, while a call or a piece of the tree may.
    SSlotOp forget;
    forget.code = ESlotOp::ForgetHandles;
    forget.a = frameSize;
    forget.b = count;
    std::vector<SSlotOp> placed;
    std::vector<int32_t> moved(ops.size());  // each operation's new index
    placed.push_back(forget);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        moved[i] = static_cast<int32_t>(placed.size());
        SSlotOp op = ops[i];
        if (op.handle >= 0) op.handle += frameSize;
        placed.push_back(op);
        if (RunsOtherCode(op) || op.code == ESlotOp::Member || op.code == ESlotOp::MemberText ||
            (op.code == ESlotOp::DeclValue && op.k.i >= 0))
            placed.push_back(forget);
    }
    for (SSlotOp& op : placed)
        if (IsJump(op)) op.a = moved[static_cast<std::size_t>(op.a)];
    // A fresh frame's handles need no forgetting where the operations that
    // run first on every way in (before a jump, a jump's target or a
    // forgetting) take each handle first by an operation that always finds
    // its vector and keeps it (Item's and Close's `items`): those take it
    // without reading the handle, and the first forgetting goes.
    std::vector<bool> targets(placed.size(), false);
    for (const SSlotOp& op : placed)
        if (IsJump(op)) targets[static_cast<std::size_t>(op.a)] = true;
    std::vector<bool> taken(static_cast<std::size_t>(count), false);
    std::vector<std::size_t> firsts;
    for (std::size_t i = 1; i < placed.size() && firsts.size() < taken.size(); ++i) {
        const SSlotOp& op = placed[i];
        if (targets[i] || IsJump(op) || op.code == ESlotOp::ForgetHandles) break;
        if (op.handle < 0) continue;
        const auto handle = static_cast<std::size_t>(op.handle - frameSize);
        if (taken[handle]) continue;
        if (!AlwaysHoldsVector(op)) break;
        taken[handle] = true;
        firsts.push_back(i);
    }
    if (firsts.size() == taken.size()) {
        for (const std::size_t first : firsts) placed[first].handle = -2 - placed[first].handle;
        placed.erase(placed.begin());
        for (SSlotOp& op : placed)
            if (IsJump(op)) --op.a;
    }
    ops = std::move(placed);
    return count;
}

bool CSlotCode::ListChangedMembers(std::vector<SSlotOp>& ops)
{
    // A member whose slot nothing changes once it is declared holds its last
    // number from the start (the calculator's `double v; v =`): it is made
    // as it is and needs no place on the run's list, and code whose members
    // are all such runs as any other action, without the list kept around
    // the run. A top-level declaration is in no loop, so only the operations
    // after it run after it, unless a jump goes back over it.
    bool listed = false;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SSlotOp& member = ops[i];
        if (member.code != ESlotOp::Member && member.code != ESlotOp::MemberText) continue;
        const int32_t at = static_cast<int32_t>(i);
        const bool text = member.code == ESlotOp::MemberText;
        const bool changed =
            std::any_of(ops.begin() + at + 1, ops.end(), [&member, at, text](const SSlotOp& op) {
                const bool jump = op.code == ESlotOp::Jump || op.code == ESlotOp::JumpIf ||
                                  op.code == ESlotOp::JumpIfNot;
                // The one operation that changes the text t[b] in place.
                const bool erases = text && op.code == ESlotOp::TextErase && op.b == member.a;
                return (jump && op.a <= at) || erases || MayWriteSlot(op, member.a);
            });
        member.unary = changed ? 1 : 0;
        listed = listed || changed;
    }
    return listed;
}

std::unique_ptr<CSlotCode> CSlotCode::Build(const std::vector<StatementPtr>& statements,
                                            const std::vector<uint8_t>& parameters, int32_t slots,
                                            uint8_t result, bool action,
                                            const std::vector<int32_t>& values)
{
    CSlotCompiler compiler(slots, result, action, values);
    if (!compiler.Statements(statements) || !compiler.MembersStayInStep()) return nullptr;
    std::unique_ptr<CSlotCode> code(new CSlotCode());
    code->m_ops = compiler.TakeOps();
    SSlotOp end;
    end.code = ESlotOp::ReturnNone;  // the end of the text
    code->m_ops.push_back(end);
    // Kept as long as the project: a large grammar has one per action, and
    // the room the compiler's growth left would be a third of them.
    code->m_ops.shrink_to_fit();
    code->m_texts = compiler.TakeTexts();
    code->m_spills = compiler.TakeSpills();
    code->m_valueSlots = compiler.TakeValues();
    std::sort(code->m_valueSlots.begin(), code->m_valueSlots.end());
    code->m_valueSlots.erase(std::unique(code->m_valueSlots.begin(), code->m_valueSlots.end()),
                             code->m_valueSlots.end());
    code->m_usesTexts = compiler.UsesTexts();
    code->m_parameters = parameters;
    code->m_frameSize = compiler.FrameSize();
    if (compiler.HandleCount() > 0)
        code->m_frameSize += PlaceHandles(code->m_ops, compiler.HandleCount(), code->m_frameSize);
    code->m_result = result;
    if (action) {
        // An action's frame (RunAction) has room for a callee's frame above
        // a call's arguments.
        const int32_t frameSlots = std::max(code->m_frameSize, kFrameOnStack);
        for (SSlotOp& op : code->m_ops)
            if (op.code == ESlotOp::Call)
                op.kind = static_cast<uint8_t>(std::clamp(frameSlots - op.b, 0, 255));
    }
    code->m_listed = ListChangedMembers(code->m_ops);
    code->m_returns = code->m_listed ||
                      std::any_of(code->m_ops.begin(), code->m_ops.end(), [](const SSlotOp& op) {
                          return op.code == ESlotOp::ReturnAction;
                      });
    code->m_onlyWrites =
        action && std::all_of(code->m_ops.begin(), code->m_ops.end(), [](const SSlotOp& op) {
            return op.code == ESlotOp::OutOpen || op.code == ESlotOp::OutConst ||
                   op.code == ESlotOp::OutToken || op.code == ESlotOp::OutLine ||
                   op.code == ESlotOp::ReturnNone;
        });
    code->m_soleWrite =
        code->m_onlyWrites && code->m_ops.size() == 3 && code->m_ops[0].code == ESlotOp::OutOpen &&
        (code->m_ops[1].code == ESlotOp::OutConst || code->m_ops[1].code == ESlotOp::OutToken);
    return code;
}

std::string CSlotCode::WhyNotCompiled(const std::vector<StatementPtr>& statements,
                                      const std::vector<uint8_t>& parameters, int32_t slots,
                                      uint8_t result, bool action)
{
    if (!IsNum(result) && result != kStr && result != kVoid && result != kUndefined)
        return "a " + itp::TypeName(result) + " result";
    std::vector<int32_t> values;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const uint8_t kind = parameters[i];
        if (IsParameterValue(kind))
            values.push_back(static_cast<int32_t>(i));
        else if (!IsNum(kind) && kind != kStr)
            return "a " + itp::TypeName(kind) + " parameter";
    }
    CSlotCompiler compiler(slots, result, action, values);
    if (!compiler.Statements(statements))
        return compiler.Reason().empty() ? "another construct" : compiler.Reason();
    if (!compiler.MembersStayInStep())
        return "a top-level declaration beside a call or a piece left to the tree";
    return {};
}

bool CSlotCode::OnlyNumbersAndNames(bool calls) const
{
    return std::all_of(m_ops.begin(), m_ops.end(), [calls](const SSlotOp& op) {
        switch (op.code) {
        case ESlotOp::Call:
            return calls;
        case ESlotOp::Const:
        case ESlotOp::Move:
        case ESlotOp::Convert:
        case ESlotOp::Bool:
        case ESlotOp::AddInt:
        case ESlotOp::SubInt:
        case ESlotOp::MulInt:
        case ESlotOp::AddIntK:
        case ESlotOp::AddUIntK:
        case ESlotOp::LessInt:
        case ESlotOp::LessIntK:
        case ESlotOp::Compute:
        case ESlotOp::Unary:
        case ESlotOp::IncDec:
        case ESlotOp::Jump:
        case ESlotOp::JumpIfNot:
        case ESlotOp::JumpIf:
        case ESlotOp::ReadName:
        case ESlotOp::StoreName:
        case ESlotOp::StepName:
        case ESlotOp::ReturnNone:
            return true;
        default:
            return false;
        }
    });
}

bool CSlotCode::WritesCalls() const
{
    bool calls = false;
    for (const SSlotOp& op : m_ops) {
        switch (op.code) {
        case ESlotOp::CallText:
            calls = true;
            break;
        case ESlotOp::OutOpen:
        case ESlotOp::OutConst:
        case ESlotOp::OutText:
        case ESlotOp::OutToken:
        case ESlotOp::OutLine:
        case ESlotOp::ReturnNone:
        case ESlotOp::Const:
        case ESlotOp::Move:
        case ESlotOp::Convert:
        case ESlotOp::AddIntK:
        case ESlotOp::AddUIntK:
        case ESlotOp::ReadName:
        case ESlotOp::ElementMethod:
        case ESlotOp::ForgetHandles:
            break;
        default:
            return false;
        }
    }
    return calls;
}

bool CSlotCode::CallsWithTexts() const
{
    return std::any_of(m_ops.begin(), m_ops.end(), [](const SSlotOp& op) {
        return op.code == ESlotOp::CallWithTexts || op.code == ESlotOp::CompareText;
    });
}

bool CSlotCode::ChangesContainers() const
{
    bool changes = false;
    for (const SSlotOp& op : m_ops) {
        switch (op.code) {
        case ESlotOp::TokenText:
        case ESlotOp::ElementClear:
        case ESlotOp::ElementPush:
        case ESlotOp::ElementRead:
        case ESlotOp::ElementAssignText:
            changes = true;
            break;
        case ESlotOp::ElementMethod:
        case ESlotOp::ElementChange:
        case ESlotOp::ElementAssign:
        case ESlotOp::Const:
        case ESlotOp::Move:
        case ESlotOp::Convert:
        case ESlotOp::AddIntK:
        case ESlotOp::AddUIntK:
        case ESlotOp::TextConst:
        case ESlotOp::ReturnNone:
        case ESlotOp::ForgetHandles:
            break;
        default:
            return false;
        }
    }
    return changes;
}

SNum* CSlotCode::HeapFrame()
{
    // The activation asking is counted already.
    const auto index = static_cast<std::size_t>(m_active - 1);
    if (m_frames.size() <= index)
        m_frames.push_back(std::make_unique<SNum[]>(static_cast<std::size_t>(m_frameSize)));
    return m_frames[index].get();
}

namespace {

// Counts a run whose frame is on the heap, on every way out.
class [[nodiscard]] CHeapActivation {
public:
    explicit CHeapActivation(int& active) : m_active(active) { ++m_active; }
    ~CHeapActivation() { --m_active; }
    CHeapActivation(const CHeapActivation&) = delete;
    CHeapActivation& operator=(const CHeapActivation&) = delete;

private:
    int& m_active;
};

// The number of `op` applied to `value` as CUnary computes it.
SNum UnaryOf(char op, SNum value, uint8_t type)
{
    switch (op) {
    case '+':
        return value;
    case '-':
        return IsFloating(type)
                   ? MakeFloating(-value.d, type)
                   : MakeInt(static_cast<int64_t>(0 - static_cast<uint64_t>(value.i)), type);
    case '!':
        return MakeBool(!AsBool(value));
    default:
        return MakeInt(~value.i, type);
    }
}

// The rarer operations, out of the loop so that it keeps few registers.
[[gnu::noinline]] void RunUnary(const SSlotOp& op, SNum* s)
{
    s[op.a] = UnaryOf(op.unary, Convert(s[op.b], op.unary == '!' ? op.k.type : op.kind), op.kind);
}

[[gnu::noinline]] void RunIncDec(const SSlotOp& op, SNum* s)
{
    SNum& place = s[op.b];
    const SNum before = place;
    place = Convert(Compute(op.op, before, IntOf(1), CommonKind(op.kind, kInt), op.begin, op.end),
                    op.kind);
    if (op.a >= 0) s[op.a] = op.c != 0 ? place : before;
}

// The scope names resolve in: an action's, else the class scope of a function's run.
inline itp::CScopeBase* ScopeOf(CInterpreterCore& core, itp::CScopeBase* scope)
{
    return scope != nullptr ? scope : &core.GetClassScope();
}

// The callee of a call operation when the call keeps one (CCall::KeptCallee);
// else the call is made the general way and null is answered: its result in
// `*text` for a call of type str, else in s[a]. Number and text calls share
// this one miss path, so that the lookup it makes (CCall::CalleeIn) keeps a
// single caller, which the build inlines here.
[[gnu::noinline]] const CCall::SKeptCallee* FindCallee(const SSlotOp& op, CInterpreterCore& core,
                                                       itp::CScopeBase* names, SNum* s,
                                                       std::string* text)
{
    CFunctionValue& function = op.call->CalleeIn(core, names);
    CSlotCode* code = function.SlotCodeFor(static_cast<std::size_t>(op.c));
    const bool kept =
        text == nullptr ? IsNum(function.GetReturnType()) : function.GetReturnType() == kStr;
    if (code != nullptr && kept)
        if (const CCall::SKeptCallee* callee = op.call->KeepCallee(core, names, function, *code))
            return callee;
    if (text != nullptr) {
        op.call->CallWithNumbersText(core, names, s + op.b, *text);
        return nullptr;
    }
    const SNum result = op.call->CallWithNumbers(core, names, s + op.b);
    if (op.a >= 0) s[op.a] = result;
    return nullptr;
}

// CompareText.
[[gnu::noinline]] void RunCompareText(const SSlotOp& op, SNum* s, const std::string* t,
                                      const std::vector<std::string>& texts)
{
    const std::string& right = op.unary != 0 ? texts[static_cast<std::size_t>(op.c)] : t[op.c];
    // Equality needs no order: the lengths differ, or the bytes are compared once.
    if (op.op == EOp::Eq || op.op == EOp::Ne) {
        s[op.a] = MakeBool((t[op.b] == right) == (op.op == EOp::Eq));
        return;
    }
    s[op.a] = CompareOrder(op.op, t[op.b].compare(right));
}

// The operations that leave a subtree to the tree, in a run of the tree's
// in the same scope and at the same call depth.
[[gnu::noinline]] void RunTree(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                               SNum* s, std::string* t)
{
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    if (op.code == ESlotOp::TreeRun) {
        op.node->Run(run);
    } else if (op.code == ESlotOp::TreeNum) {
        s[op.a] = op.node->Num(run);
    } else {
        const std::string_view text = op.node->View(run);
        t[op.a].assign(text.data(), text.size());
    }
}

// The last token's text: the input between its begin and end.
[[gnu::always_inline]] inline std::string_view LastTokenText(morva::CMV_ParseStateAbs<char>& state)
{
    const char* begin = state.LastBegin();
    const char* end = state.LastEnd();
    return begin < end ? std::string_view(begin, static_cast<std::size_t>(end - begin))
                       : std::string_view();
}

// The output operations the loop leaves out, as COutput writes its items.
[[gnu::noinline]] void RunOutput(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                                 const SNum* s)
{
    switch (op.code) {
    case ESlotOp::OutToken: {
        if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
            core.WritePiece(LastTokenText(*state));
            return;
        }
        // Without a state the call itself raises its error.
        SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
        core.Write(op.node->View(run));
        return;
    }
    case ESlotOp::OutLine:
        core.Put('\n');
        return;
    default:
        break;
    }
    // Numbers are written from a frame: code run without one (RunWrites) writes none.
    assert(s != nullptr);
    const SNum number = s[op.b];
    switch (op.kind) {
    case 0:
        core.Put(static_cast<char>(number.i));
        break;
    case 1:
        core.FlushedOut() << static_cast<float>(number.d);
        break;
    case 2:
        core.FlushedOut() << number.d;
        break;
    case 3:
        core.FlushedOut() << static_cast<int32_t>(number.i);
        break;
    default:
        core.FlushedOut() << static_cast<uint32_t>(number.i);
        break;
    }
}

// The operations on text slots, out of the loop so that it keeps few registers.
[[gnu::noinline]] void RunText(const SSlotOp& op, SNum* s, std::string* t,
                               const std::vector<std::string>& texts)
{
    switch (op.code) {
    case ESlotOp::TextConst:
        t[op.a] = texts[static_cast<std::size_t>(op.b)];
        return;
    case ESlotOp::TextMove:
        t[op.a] = t[op.b];
        return;
    case ESlotOp::TextSize:
        s[op.a] = MakeInt(static_cast<int64_t>(t[op.b].size()), kUInt);
        return;
    case ESlotOp::TextEmpty:
        s[op.a] = MakeBool(t[op.b].empty());
        return;
    default: {
        const std::string& tail =
            op.code == ESlotOp::TextAppend ? t[op.b] : texts[static_cast<std::size_t>(op.b)];
        CheckValueSize(t[op.a].size(), tail.size(), op.begin, op.end);
        t[op.a] += tail;
        return;
    }
    }
}

// Builtin: stoi, stod, itos and dtos through the tree's own conversions, and
// the path and file functions through the call's.
[[gnu::noinline]] void RunBuiltin(const SSlotOp& op, SNum* s, std::string* t)
{
    const auto kind = static_cast<ECallKind>(op.unary);
    switch (kind) {
    case ECallKind::Stoi:
    case ECallKind::Stod:
        s[op.a] = NumberOfText(kind, t[op.b], op.begin, op.end);
        return;
    case ECallKind::Itos:
    case ECallKind::Dtos:
        TextOfNumber(kind, s[op.b], t[op.a]);
        return;
    default:
        break;
    }
    // Only the arguments' own slots are named: a function of none has none.
    const std::string* texts[2] = {};
    for (int64_t i = 0; i < op.k.i; ++i) texts[i] = &t[op.b + i];
    SNum number;
    if (op.c == 1) {
        static_cast<const CCall*>(op.node)->CallFileOn(texts, number, t[op.a]);
        return;
    }
    std::string unused;
    static_cast<const CCall*>(op.node)->CallFileOn(texts, number, unused);
    s[op.a] = Convert(number, op.kind);
}

// StateQuery: the arguments as the tree's call hands them over, then the question.
[[gnu::noinline]] void RunStateQuery(const SSlotOp& op, CInterpreterCore& core, SNum* s,
                                     std::string* t)
{
    SStateArguments arguments;
    arguments.count = static_cast<std::size_t>(op.k.i);
    for (std::size_t i = 0; i < arguments.count; ++i) {
        const int32_t slot = op.b + static_cast<int32_t>(i);
        if ((op.unary & (1 << i)) != 0)
            arguments.texts[i] = t[slot];
        else
            arguments.numbers[i] = s[slot];
    }
    const auto& method = *static_cast<const CMethodCall*>(op.node);
    SNum number;
    if (op.c == 1) {
        method.AskState(core, arguments, number, t[op.a]);
        return;
    }
    std::string unused;
    method.AskState(core, arguments, number, unused);
    s[op.a] = Convert(number, op.kind);
}

// TextSubstr, TextFind and TextErase, as the tree's methods of texts compute
// them: a position is the number as an int, then a size_t (a negative one is
// past every end), a find's start the number as an unsigned int.
[[gnu::noinline]] void RunTextMethod(const SSlotOp& op, SNum* s, std::string* t,
                                     const std::vector<std::string>& texts)
{
    const auto position = [s](int64_t slot) {
        return static_cast<std::size_t>(Convert(s[slot], kInt).i);
    };
    if (op.code == ESlotOp::TextFind) {
        const std::string& text = t[op.b];
        const bool reverse = op.kind != 0;
        const std::size_t from = op.k.i >= 0 ? static_cast<std::size_t>(Convert(s[op.k.i], kUInt).i)
                                             : (reverse ? std::string::npos : 0);
        std::size_t found = 0;
        if (op.unary == 2) {
            const auto c = static_cast<char>(s[op.c].i);
            found = reverse ? text.rfind(c, from) : text.find(c, from);
        } else {
            const std::string& pattern =
                op.unary != 0 ? texts[static_cast<std::size_t>(op.c)] : t[op.c];
            found = reverse ? text.rfind(pattern, from) : text.find(pattern, from);
        }
        constexpr int64_t kNotFound = 0xFFFFFFFF;  // a 32-bit npos, as the tree answers
        s[op.a] =
            MakeInt(found == std::string::npos ? kNotFound : static_cast<int64_t>(found), kUInt);
        return;
    }
    const std::size_t at = position(op.c);
    const std::size_t count = op.k.i >= 0 ? position(op.k.i) : std::string::npos;
    std::string& text = t[op.b];
    if (at > text.size()) RaiseError(kIndexOutOfRange, op.begin, op.end, "", "");
    if (op.code == ESlotOp::TextErase) {
        text.erase(at, count);
        return;
    }
    std::string& into = t[op.a];
    if (&into == &text) {
        // The text cut down in place: what it keeps starts at `at`.
        text.erase(0, at);
        if (count < text.size()) text.resize(count);
        return;
    }
    into.assign(text, at, count);
}

// ReadNameText: the variable's text, as the tree's name reads it.
[[gnu::noinline]] void RunReadNameText(const SSlotOp& op, CInterpreterCore& core,
                                       itp::CScopeBase* scope, std::string* t)
{
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    const std::string_view text = op.name->View(run);
    t[op.a].assign(text.data(), text.size());
}

// StoreNameText: through the variable's text, as the tree's assignment changes it.
[[gnu::noinline]] void RunNameText(const SSlotOp& op, CInterpreterCore& core,
                                   itp::CScopeBase* scope, std::string* t)
{
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    CStrValue* place = op.name->StrPlace(run);
    const std::string& value = t[op.c];
    if (op.b != 0) {
        CheckValueSize(place->m_text.size(), value.size(), op.begin, op.end);
        place->m_text += value;
    } else {
        place->m_text = value;
    }
    if (op.a >= 0) t[op.a] = place->m_text;
}

// The number of an element variable that the name's binding reaches from
// the run's scope, when it is a plain number of the name's kind (what the
// tree's NumPlace accepts); else null, and the operation goes the tree's way.
inline CNumValue* ElementNumPlace(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope)
{
    const itp::CVariable* variable =
        op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope));
    if (variable == nullptr) return nullptr;
    itp::CValueBase* value = variable->GetValue();
    if (value->GetType() != op.name->GetType() || typeid(*value) != typeid(CNumValue))
        return nullptr;
    return static_cast<CNumValue*>(value);
}

// Whether `value` is exactly of the class `T`, asked by the address of its
// class's type_info, without a call: the loop's own tests before the
// general way. A `T` whose type_info another library holds a copy of is
// answered no, and only takes that general way.
template <class T>
[[gnu::always_inline]] inline bool IsExactly(const itp::CValueBase* value)
{
    return &typeid(*value) == &typeid(T);
}

// ElementNumPlace where the value is read without its virtual type: the
// loop's own test before it leaves a name to RunName, inline in the loop.
[[gnu::always_inline]] inline CNumValue* BoundNumber(const SSlotOp& op, CInterpreterCore& core,
                                                     itp::CScopeBase* scope)
{
    const itp::CVariable* variable =
        op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope));
    if (variable == nullptr) return nullptr;
    itp::CValueBase* value = variable->GetValue();
    if (!IsExactly<CNumValue>(value)) return nullptr;
    auto* number = static_cast<CNumValue*>(value);
    return number->m_num.type == op.name->GetType() ? number : nullptr;
}

// The vector the name's binding reaches from the run's scope, asked by its
// exact class instead of its virtual type: the loop's own test before it
// leaves an element operation to its function; else null.
inline CVectorValue* BoundVector(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope)
{
    const itp::CVariable* variable =
        op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope));
    if (variable == nullptr) return nullptr;
    itp::CValueBase* value = variable->GetValue();
    return IsExactly<CVectorValue>(value) ? static_cast<CVectorValue*>(value) : nullptr;
}

// A handle's slot holds the vector's address in its integer's bytes (all
// zero: none).
static_assert(sizeof(std::uintptr_t) == sizeof(SNum::i), "an address fits a slot's integer");
inline CVectorValue* HandleOf(const SNum& held)
{
    CVectorValue* vector = nullptr;
    std::memcpy(&vector, &held.i, sizeof held.i);
    return vector;
}

// BoundVector, kept in the operation's handle when it has one.
[[gnu::noinline]] CVectorValue* HoldVector(const SSlotOp& op, CInterpreterCore& core,
                                           itp::CScopeBase* scope, SNum* s)
{
    CVectorValue* vector = BoundVector(op, core, scope);
    if (op.handle != -1) {
        // A handle taken first (PlaceHandles) is -2 - its slot.
        const int32_t slot = op.handle >= 0 ? op.handle : -2 - op.handle;
        std::memcpy(&s[slot].i, &vector, sizeof s[slot].i);
    }
    return vector;
}

// The vector the operation's handle holds, else HoldVector's: the loop
// reads a held one without a call.
[[gnu::always_inline]] inline CVectorValue* HeldVector(const SSlotOp& op, CInterpreterCore& core,
                                                       itp::CScopeBase* scope, SNum* s)
{
    if (op.handle >= 0) {
        if (CVectorValue* held = HandleOf(s[op.handle])) return held;
    } else if (op.handle != -1) {
        // A handle taken first (-2 - its slot, the first size or last
        // number of a function's code): found inline, as every run of the
        // code finds it once (the JSON example's Item and Close).
        CVectorValue* vector = BoundVector(op, core, scope);
        std::memcpy(&s[-2 - op.handle].i, &vector, sizeof s[0].i);
        return vector;
    }
    return HoldVector(op, core, scope, s);
}

// StoreName and StepName on the variable's number `place`.
void ChangeName(const SSlotOp& op, CNumValue* place, SNum* s)
{
    const SNum before = place->m_num;
    if (op.code == ESlotOp::StepName) {
        place->m_num = Convert(
            Compute(op.op, before, IntOf(1), CommonKind(op.kind, kInt), op.begin, op.end), op.kind);
        if (op.a >= 0) s[op.a] = op.c != 0 ? place->m_num : before;
        return;
    }
    const uint8_t type = op.name->GetType();
    place->m_num = op.b != 0
                       ? Convert(Compute(op.op, before, s[op.c], op.kind, op.begin, op.end), type)
                       : Convert(s[op.c], type);
    if (op.a >= 0) s[op.a] = place->m_num;
}

// ReadName, StoreName and StepName: straight on an element's number where
// its binding serves, else through the variable's value as the tree's name
// node reaches it from the run's scope.
[[gnu::noinline]] void RunName(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                               SNum* s)
{
    if (CNumValue* place = ElementNumPlace(op, core, scope)) {
        if (op.code == ESlotOp::ReadName) {
            s[op.a] = place->m_num;
            return;
        }
        ChangeName(op, place, s);
        return;
    }
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    if (op.code == ESlotOp::ReadName) {
        s[op.a] = op.name->Num(run);
        return;
    }
    ChangeName(op, op.name->NumPlace(run), s);
}

// ElementMethod: on the container the name's binding reaches, else (a
// scope below may hold the name, an empty vector's error, an element that
// is no plain number) as the tree's method call. LocalMethod: on the
// container in the frame of values `frame`.
[[gnu::noinline]] void RunElementMethod(const SSlotOp& op, CInterpreterCore& core,
                                        itp::CScopeBase* scope, SNum* s,
                                        itp::CVariable* frame = nullptr)
{
    if (const itp::CVariable* variable =
            frame != nullptr ? &frame[op.k.i]
                             : op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope))) {
        const uint8_t type = variable->GetValType();
        if (IsVector(type) && op.c == 2) {
            const auto& items = static_cast<CVectorValue*>(variable->GetValue())->m_items;
            itp::CValueBase* value = items.empty() ? nullptr : items.back().GetValue();
            if (value != nullptr && value->GetType() == op.kind &&
                typeid(*value) == typeid(CNumValue)) {
                s[op.a] = static_cast<CNumValue*>(value)->m_num;
                return;
            }
        } else if (IsContainer(type) && op.c != 2) {
            const std::size_t size =
                IsVector(type) ? static_cast<CVectorValue*>(variable->GetValue())->m_items.size()
                               : static_cast<CMapValue*>(variable->GetValue())->m_items.size();
            SNum count;
            count.type = kUInt;
            count.i = static_cast<uint32_t>(size);  // as MakeInt makes an unsigned int
            s[op.a] = Convert(op.c == 1 ? MakeBool(size == 0) : count, op.kind);
            return;
        }
    }
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    run.frame = frame;
    s[op.a] = op.node->Num(run);
}

// ElementChange: on the vector the name's binding reaches, else (a scope
// below may hold the name, an empty vector's error) as the tree's call,
// whose only argument is a constant.
[[gnu::noinline]] void RunElementChange(const SSlotOp& op, CInterpreterCore& core,
                                        itp::CScopeBase* scope, SNum* s)
{
    // Straight on the vector the handle holds where there is one.
    if (op.handle >= 0) {
        if (CVectorValue* vector = HeldVector(op, core, scope, s)) {
            if (op.c == 0) {
                vector->m_items.push_back(itp::CVariable(new CNumValue(op.k), false));
                vector->Changed();
                return;
            }
            if (!vector->m_items.empty()) {
                vector->m_items.pop_back();
                vector->Changed();
                return;
            }
        }
    }
    if (const itp::CVariable* variable =
            op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope));
        variable != nullptr && variable->GetValType() == op.kind) {
        auto& vector = *static_cast<CVectorValue*>(variable->GetValue());
        if (op.c == 0) {
            vector.m_items.push_back(itp::CVariable(new CNumValue(op.k), false));
            vector.Changed();
            return;
        }
        if (!vector.m_items.empty()) {
            vector.m_items.pop_back();
            vector.Changed();
            return;
        }
    }
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    op.node->Run(run);
}

// ElementAssign: on the number the vector's index reaches, the vector
// found through the name's binding where it serves, else through the scope
// chain as the tree's subscript finds it. LocalAssign: the vector in the
// frame of values `frame`.
[[gnu::noinline]] void RunElementAssign(const SSlotOp& op, CInterpreterCore& core,
                                        itp::CScopeBase* scope, SNum* s,
                                        itp::CVariable* frame = nullptr)
{
    const SNum value = s[op.c];
    const int64_t index = Convert(s[op.b], kInt).i;
    const CNode& subscript = *op.node;
    const itp::CVariable* object =
        frame != nullptr ? &frame[op.k.i]
                         : op.name->BoundElement(core.GetClassScope(), ScopeOf(core, scope));
    if (object == nullptr || object->GetValType() != op.name->GetType()) {
        SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
        object = op.name->Ref(run);
    }
    itp::CValueBase* element =
        VectorElement(*object, index, subscript.Begin(), subscript.End())->GetValue();
    const uint8_t type = op.k.type;
    if (element->GetType() != type || typeid(*element) != typeid(CNumValue))
        RaiseError(kAssignToConst, subscript.Begin(), subscript.End(), subscript.LValueName(), "");
    SNum& place = static_cast<CNumValue*>(element)->m_num;
    if (op.unary == 0) {
        place = Convert(value, type);
    } else if (op.op == EOp::Add && op.kind == kInt && type == kInt && value.type == kInt) {
        place = IntOf(place.i + value.i);  // a count stepped on, as Compute adds ints
    } else {
        place = Convert(Compute(op.op, place, value, op.kind, op.begin, op.end), type);
    }
    if (op.a >= 0) s[op.a] = place;
}

// ---- the token's text and containers of variables ----------------------------------

// TokenText: the input between the last token's begin and end, as the
// tree's `xState.str()` reads it; without a parse state the call raises
// its error.
[[gnu::noinline]] void RunTokenText(const SSlotOp& op, CInterpreterCore& core,
                                    itp::CScopeBase* scope, std::string* t)
{
    if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
        const char* begin = state->LastBegin();
        const char* end = state->LastEnd();
        if (begin < end)
            t[op.a].assign(begin, static_cast<std::size_t>(end - begin));
        else
            t[op.a].clear();
        return;
    }
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    const std::string_view text = op.node->View(run);
    t[op.a].assign(text.data(), text.size());
}

// The variable of the container `name` as the tree's name reaches it now:
// its binding where that serves, else the lookup through the scope chain.
inline const itp::CVariable& ContainerOf(const SSlotOp& op, CInterpreterCore& core,
                                         itp::CScopeBase* scope)
{
    itp::CScopeBase* const names = ScopeOf(core, scope);
    if (const itp::CVariable* bound = op.name->BoundElement(core.GetClassScope(), names))
        return *bound;
    SRun run(names, &core, core.GetCallDepth());
    return *op.name->Ref(run);
}

// ElementClear, ElementPush, ElementRead and ElementAssignText, on the
// container as the tree's method call and subscript change and read it;
// their Local twins on the container in the frame of values `frame`.
[[gnu::noinline]] void RunContainer(const SSlotOp& op, CInterpreterCore& core,
                                    itp::CScopeBase* scope, SNum* s, std::string* t,
                                    const std::vector<std::string>& texts,
                                    const itp::CVariable* frame = nullptr)
{
    const itp::CVariable& object = frame != nullptr ? frame[op.k.i] : ContainerOf(op, core, scope);
    switch (op.code) {
    case ESlotOp::ElementClear:
    case ESlotOp::LocalClear: {
        auto& container = *static_cast<CContainerValue*>(object.GetValue());
        if (IsVector(object.GetValType()))
            static_cast<CVectorValue&>(container).m_items.clear();
        else
            static_cast<CMapValue&>(container).m_items.clear();
        container.Changed();
        return;
    }
    case ESlotOp::ElementPush:
    case ESlotOp::LocalPush: {
        auto& vector = *static_cast<CVectorValue*>(object.GetValue());
        itp::CValueBase* value = nullptr;
        if (op.c == 0)
            value = new CNumValue(Convert(s[op.b], op.kind));
        else
            value = new CStrValue(op.c == 1 ? t[op.b] : texts[static_cast<std::size_t>(op.b)]);
        vector.m_items.push_back(itp::CVariable(value, false));
        vector.Changed();
        return;
    }
    case ESlotOp::ElementRead:
    case ESlotOp::LocalRead: {
        const CNode& subscript = *op.node;
        const itp::CValueBase* element =
            VectorElement(object, Convert(s[op.b], kInt).i, subscript.Begin(), subscript.End())
                ->GetValue();
        if (op.c == 0)
            s[op.a] = Convert(static_cast<const CNumValue*>(element)->m_num, op.kind);
        else
            t[op.a] = static_cast<const CStrValue*>(element)->m_text;
        return;
    }
    default: {
        const CNode& subscript = *op.node;
        itp::CValueBase* element =
            VectorElement(object, Convert(s[op.b], kInt).i, subscript.Begin(), subscript.End())
                ->GetValue();
        if (element->GetType() != kStr || typeid(*element) != typeid(CStrValue))
            RaiseError(kAssignToConst, subscript.Begin(), subscript.End(), subscript.LValueName(),
                       "");
        std::string& place = static_cast<CStrValue*>(element)->m_text;
        const std::string& value = t[op.c];
        if (op.unary != 0) {
            CheckValueSize(place.size(), value.size(), op.begin, op.end);
            place += value;
        } else {
            place = value;
        }
        if (op.a >= 0) t[op.a] = place;
        return;
    }
    }
}

// MapRead, MapAssign and MapAssignText, on the element under the key as the
// tree's subscript finds or makes it; their Local twins on the map in the
// frame of values `frame`.
[[gnu::noinline]] void RunMap(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                              SNum* s, std::string* t, const itp::CVariable* frame = nullptr)
{
    const CNode& subscript = *op.node;
    itp::CValueBase* element =
        MapElement(frame != nullptr ? frame[op.k.i] : ContainerOf(op, core, scope), t[op.b])
            ->GetValue();
    if (op.code == ESlotOp::MapRead || op.code == ESlotOp::LocalMapRead) {
        if (op.c == 0)
            s[op.a] = Convert(static_cast<const CNumValue*>(element)->m_num, op.kind);
        else
            t[op.a] = static_cast<const CStrValue*>(element)->m_text;
        return;
    }
    if (op.code == ESlotOp::MapAssignText || op.code == ESlotOp::LocalMapAssignText) {
        if (element->GetType() != kStr || typeid(*element) != typeid(CStrValue))
            RaiseError(kAssignToConst, subscript.Begin(), subscript.End(), subscript.LValueName(),
                       "");
        std::string& place = static_cast<CStrValue*>(element)->m_text;
        const std::string& value = t[op.c];
        if (op.unary != 0) {
            CheckValueSize(place.size(), value.size(), op.begin, op.end);
            place += value;
        } else {
            place = value;
        }
        if (op.a >= 0) t[op.a] = place;
        return;
    }
    const uint8_t type = op.k.type;
    if (element->GetType() != type || typeid(*element) != typeid(CNumValue))
        RaiseError(kAssignToConst, subscript.Begin(), subscript.End(), subscript.LValueName(), "");
    SNum& place = static_cast<CNumValue*>(element)->m_num;
    const SNum value = s[op.c];
    if (op.unary == 0)
        place = Convert(value, type);
    else
        place = Convert(Compute(op.op, place, value, op.kind, op.begin, op.end), type);
    if (op.a >= 0) s[op.a] = place;
}

// TextChange, as the tree's methods of texts change a text: the size is
// checked before the range, positions read as TextErase reads them, and
// the text put in is a copy where it is the changed text itself.
[[gnu::noinline]] void RunTextChange(const SSlotOp& op, const SNum* s, std::string* t)
{
    std::string& target = t[op.b];
    if (op.unary == 'c') {
        target.clear();
        return;
    }
    const std::string& given = t[op.a];
    const std::string own = op.a == op.b ? given : std::string();
    const std::string& text = op.a == op.b ? own : given;
    const auto position = [s](int64_t slot) {
        return static_cast<std::size_t>(Convert(s[slot], kInt).i);
    };
    if (op.unary == 'a') {
        CheckValueSize(target.size(), text.size(), op.begin, op.end);
        target.append(text);
        return;
    }
    const std::size_t at = position(op.c);
    if (op.unary == 'i') {
        CheckValueSize(target.size(), text.size(), op.begin, op.end);
        if (at > target.size()) RaiseError(kIndexOutOfRange, op.begin, op.end, "", "");
        target.insert(at, text);
        return;
    }
    const std::size_t count = position(op.k.i);
    const std::size_t removed = at <= target.size() ? std::min(count, target.size() - at) : 0;
    CheckValueSize(target.size() - removed, text.size(), op.begin, op.end);
    if (at > target.size()) RaiseError(kIndexOutOfRange, op.begin, op.end, "", "");
    target.replace(at, count, text);
}

}  // namespace

namespace {

// The slots of the core's slot stack below `last` held for the lifetime
// of the object (the top only rises); the top as it was is the top again
// at the end, on every way out. A null core: nothing is held.
class [[nodiscard]] CSlotsHeld {
public:
    CSlotsHeld(CInterpreterCore* core, SNum* last)
        : m_core(core), m_top(core != nullptr ? core->SlotTop() : nullptr)
    {
        if (core != nullptr && last > m_top) core->SetSlotTop(last);
    }
    ~CSlotsHeld()
    {
        if (m_core != nullptr) m_core->SetSlotTop(m_top);
    }
    CSlotsHeld(const CSlotsHeld&) = delete;
    CSlotsHeld& operator=(const CSlotsHeld&) = delete;

private:
    CInterpreterCore* m_core;
    SNum* m_top;
};

}  // namespace

SNum CSlotCode::Run(CInterpreterCore& core, const SNum* arguments, std::string* text)
{
    // A call from the tree: a frame on this stack costs less than one on
    // the slot stack, which the functions this code calls start.
    if (m_frameSize > kFrameOnStack) {
        const CHeapActivation activation(m_active);
        return Execute(core, arguments, HeapFrame(), text, nullptr);
    }
    SNum frame[kFrameOnStack];
    return Execute(core, arguments, frame, text, nullptr);
}

namespace {

// Points the code's `returned` at one run's variable, and back at the
// caller's when that run ends, on every way out.
class [[nodiscard]] CReturnPlace {
public:
    CReturnPlace(itp::CVariable*& place, bool& returned, itp::CVariable& variable)
        : m_place(place), m_returned(returned), m_before(place), m_wasReturned(returned)
    {
        m_place = &variable;
        m_returned = false;
    }
    ~CReturnPlace()
    {
        m_place = m_before;
        m_returned = m_wasReturned;
    }
    CReturnPlace(const CReturnPlace&) = delete;
    CReturnPlace& operator=(const CReturnPlace&) = delete;

private:
    itp::CVariable*& m_place;
    bool& m_returned;
    itp::CVariable* m_before;
    bool m_wasReturned;
};

}  // namespace

namespace {

// Hands each member an action declared its slot's last value when the
// action ends, on every way out (an error included, as the tree's member
// shares its slot's value), and points the code's list of them back at the
// caller's.
class [[nodiscard]] CMembersKept {
public:
    // `spare`: a list kept from an earlier run, whose room this run takes
    // and gives back, so that a run allocates none.
    CMembersKept(std::vector<CSlotCode::SMember>*& list, std::vector<CSlotCode::SMember>& spare)
        : m_list(list), m_before(list), m_spare(spare), m_members(std::move(spare))
    {
        m_list = &m_members;
    }
    ~CMembersKept()
    {
        m_list = m_before;
        for (CSlotCode::SMember& member : m_members) {
            if (member.text != nullptr)
                static_cast<CStrValue*>(member.variable.GetValue())->m_text.swap(*member.text);
            else
                static_cast<CNumValue*>(member.variable.GetValue())->m_num = *member.number;
        }
        m_members.clear();
        m_spare = std::move(m_members);
    }
    CMembersKept(const CMembersKept&) = delete;
    CMembersKept& operator=(const CMembersKept&) = delete;

private:
    std::vector<CSlotCode::SMember>*& m_list;
    std::vector<CSlotCode::SMember>* m_before;
    std::vector<CSlotCode::SMember>& m_spare;
    std::vector<CSlotCode::SMember> m_members;
};

}  // namespace

void CSlotCode::DeclareMember(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                              SNum* s)
{
    // The member as the tree's declaration makes it, with the slot's number
    // of now; the action's end gives it the last one when a later operation
    // may change the slot (a listed member).
    auto made = [&op, s] {
        itp::CVariable member(new CNumValue(s[op.a]), op.c != 0);
        member.SetIsMember(true);
        return member;
    };
    const std::string& name = m_texts[static_cast<std::size_t>(op.b)];
    itp::CScopeBase* into = ScopeOf(core, scope);
    into->RemoveMember(name);
    if (op.unary == 0) {
        // Made straight into the scope's argument: no handle of our own to
        // copy and drop.
        into->AddMember(name, made());
        return;
    }
    itp::CVariable member = made();
    into->AddMember(name, member);
    m_declared->push_back({member, s + op.a, nullptr});
}

void CSlotCode::DeclareTextMember(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                                  std::string* t)
{
    // As DeclareMember, with a text of the member's own. The last run's
    // value, when only this code still holds it, is the member again, and
    // the slot takes its text's room: a text the action grows does not
    // grow from nothing at every run (the end of the run swaps the slot's
    // last text back into the member).
    auto kept = std::find_if(m_keptTexts.begin(), m_keptTexts.end(),
                             [&op](const auto& entry) { return entry.first == op.b; });
    if (kept == m_keptTexts.end()) {
        m_keptTexts.emplace_back(op.b, itp::CVariable());
        kept = std::prev(m_keptTexts.end());
    }
    itp::CValueBase* last = kept->second.GetValue();
    itp::CVariable member;
    if (last->GetRefCount() == 1 && last->GetType() == kStr) {
        std::string& room = static_cast<CStrValue*>(last)->m_text;
        room.assign(t[op.a]);
        room.swap(t[op.a]);
        member = kept->second;
        member.SetConst(op.c != 0);
    } else {
        member = itp::CVariable(new CStrValue(t[op.a]), op.c != 0);
        kept->second = member;
    }
    member.SetIsMember(true);
    const std::string& name = m_texts[static_cast<std::size_t>(op.b)];
    itp::CScopeBase* into = ScopeOf(core, scope);
    into->RemoveMember(name);
    into->AddMember(name, member);
    if (op.unary != 0) m_declared->push_back({member, nullptr, t + op.a});
}

bool CSlotCode::RunReturningAction(CInterpreterCore& core, itp::CScopeBase* scope,
                                   itp::CVariable& returned)
{
    const CReturnPlace place(m_returned, m_hasReturned, returned);
    // As RunAction runs it, which stays the one caller of the common path;
    // the listed members take their last values while the frame still
    // holds them, and code with none runs without their list.
    auto run = [this, &core, scope](SNum* s) {
        if (!m_listed) {
            RunActionIn(core, s, scope);
            return;
        }
        const CMembersKept members(m_declared, m_memberSpare);
        RunActionIn(core, s, scope);
    };
    SNum frame[kFrameOnStack];
    if (m_frameSize > kFrameOnStack) {
        const CHeapActivation activation(m_active);
        run(HeapFrame());
    } else {
        run(frame);
    }
    return m_hasReturned;
}

void CSlotCode::RunWrites(CInterpreterCore& core, itp::CScopeBase* scope)
{
    // Straight through, without the loop's frame and dispatch: the
    // commonest action is one `out <<` of the token's text.
    if (m_soleWrite) {
        // One constant or the token's text (the JSON example's every token
        // but a member's name): the statement's start and that one write.
        const SSlotOp* op = m_ops.data();
        core.OpenOutput(op->begin, op->end);
        ++op;
        if (op->code == ESlotOp::OutConst) {
            core.WritePiece(m_texts[static_cast<std::size_t>(op->b)]);
            return;
        }
        if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
            core.WritePiece(LastTokenText(*state));
            return;
        }
        RunOutput(*op, core, scope, nullptr);
        return;
    }
    for (const SSlotOp* op = m_ops.data();; ++op) {
        switch (op->code) {
        case ESlotOp::OutOpen:
            core.OpenOutput(op->begin, op->end);
            break;
        case ESlotOp::OutConst:
            core.WritePiece(m_texts[static_cast<std::size_t>(op->b)]);
            break;
        case ESlotOp::OutToken:
            if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
                core.WritePiece(LastTokenText(*state));
                break;
            }
            RunOutput(*op, core, scope, nullptr);
            break;
        case ESlotOp::ReturnNone:
            return;
        default:
            RunOutput(*op, core, scope, nullptr);
            break;
        }
    }
}

void CSlotCode::RunAction(CInterpreterCore& core, itp::CScopeBase* scope)
{
    // An action's frame is small and on this stack: the functions it
    // calls start the slot stack's frames.
    if (m_frameSize > kFrameOnStack) {
        const CHeapActivation activation(m_active);
        RunActionIn(core, HeapFrame(), scope);
    } else {
        SNum frame[kFrameOnStack];
        RunActionIn(core, frame, scope);
    }
}

void CSlotCode::ReturnFromAction(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                                 const SNum* s, const std::string* t)
{
    itp::CVariable& returned = *m_returned;
    m_hasReturned = true;
    switch (op.c) {
    case 0:
        // A bare `return` hands back no value, but ends the code and the
        // grammar's chain it stands in, as the tree's does.
        returned = core.GetVoid();
        return;
    case 1:
        returned = itp::CVariable(new CNumValue(Convert(s[op.a], op.kind)), false);
        return;
    case 2:
        returned = itp::CVariable(new CStrValue(t[op.a]), false);
        return;
    default: {
        SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
        // A copy of its own for the kinds the tree's `return` copies.
        const bool copied = op.kind == kNode || op.kind == kFormat || op.kind == kDNode ||
                            IsContainer(op.kind) || IsCursor(op.kind);
        returned = copied ? BoxAs(*op.node, run, op.kind) : op.node->Value(run);
        return;
    }
    }
}

namespace {

// The frame of the tree's that a piece reading locals runs with: only the
// listed slots are set (the piece names no other), a number boxed with its
// value and a text with its buffer moved in; when the piece ends, also by an
// error, each goes back to its slot, changed as the piece changed it. In
// the code's kept frame (`kept`, the code's slots, made once), a box that
// nothing else holds takes the value again, so that a run allocates none;
// else the slots are made on the C++ stack (or the heap) for this run only.
class CSpilledFrame {
public:
    CSpilledFrame(const std::vector<CSlotCode::SSpilled>& slots, SNum* s, std::string* t,
                  itp::CVariable* kept)
        : m_slots(slots), m_s(s), m_t(t), m_frame(kept), m_kept(kept != nullptr)
    {
        if (m_frame == nullptr) {
            int32_t size = 0;
            for (const CSlotCode::SSpilled& spilled : slots)
                size = std::max(size, spilled.slot + 1);
            if (size > kOnStack)
                m_heap = std::make_unique<Storage[]>(static_cast<std::size_t>(size));
            m_frame = reinterpret_cast<itp::CVariable*>(m_heap != nullptr ? m_heap.get() : m_local);
        }
        for (const CSlotCode::SSpilled& spilled : slots) {
            if (m_kept && Reuse(m_frame[spilled.slot], spilled)) {
                ++m_made;
                continue;
            }
            itp::CValueBase* value =
                spilled.text
                    ? static_cast<itp::CValueBase*>(new CStrValue(std::move(t[spilled.slot])))
                    : new CNumValue(s[spilled.slot]);
            if (m_kept)
                m_frame[spilled.slot] = itp::CVariable(value, spilled.isConst);
            else
                new (&m_frame[spilled.slot]) itp::CVariable(value, spilled.isConst);
            ++m_made;
        }
    }
    ~CSpilledFrame()
    {
        for (std::size_t i = 0; i < m_made; ++i) {
            const CSlotCode::SSpilled& spilled = m_slots[i];
            itp::CVariable& slot = m_frame[spilled.slot];
            itp::CValueBase* value = slot.GetValue();
            if (spilled.text && value->GetType() == kStr)
                m_t[spilled.slot].swap(static_cast<CStrValue*>(value)->m_text);
            else if (!spilled.text && IsNum(value->GetType()))
                m_s[spilled.slot] = static_cast<CNumValue*>(value)->m_num;
            if (!m_kept) slot.~CVariable();
        }
    }
    CSpilledFrame(const CSpilledFrame&) = delete;
    CSpilledFrame& operator=(const CSpilledFrame&) = delete;
    itp::CVariable* Frame() const { return m_frame; }

private:
    // The kept `slot` takes the local when its box is one of the local's
    // kind that nothing else holds (a text by swapping buffers).
    bool Reuse(itp::CVariable& slot, const CSlotCode::SSpilled& spilled)
    {
        itp::CValueBase* value = slot.GetValue();
        if (value->GetRefCount() != 1) return false;
        if (spilled.text) {
            if (value->GetType() != kStr) return false;
            static_cast<CStrValue*>(value)->m_text.swap(m_t[spilled.slot]);
        } else {
            if (!IsNum(value->GetType())) return false;
            static_cast<CNumValue*>(value)->m_num = m_s[spilled.slot];
        }
        slot.SetConst(spilled.isConst);
        return true;
    }

    struct alignas(itp::CVariable) Storage {
        unsigned char bytes[sizeof(itp::CVariable)];
    };
    static constexpr int32_t kOnStack = 8;
    const std::vector<CSlotCode::SSpilled>& m_slots;
    SNum* m_s;
    std::string* m_t;
    Storage m_local[kOnStack];
    std::unique_ptr<Storage[]> m_heap;
    itp::CVariable* m_frame = nullptr;
    bool m_kept;             // m_frame is the code's kept frame
    std::size_t m_made = 0;  // the listed slots set so far
};

// Marks the kept frame of spilled locals in use while it lives, when `uses`.
class [[nodiscard]] CSpilling {
public:
    CSpilling(bool& flag, bool uses) : m_flag(flag), m_uses(uses)
    {
        if (m_uses) m_flag = true;
    }
    ~CSpilling()
    {
        if (m_uses) m_flag = false;
    }
    CSpilling(const CSpilling&) = delete;
    CSpilling& operator=(const CSpilling&) = delete;

private:
    bool& m_flag;
    bool m_uses;
};

}  // namespace

namespace {

// A piece left to the tree (or a declaration, TreeDecl) run with `frame` as
// the tree's frame of the code's locals.
void RunPiece(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope, SNum* s,
              std::string* t, itp::CVariable* frame)
{
    SRun run(ScopeOf(core, scope), &core, core.GetCallDepth());
    run.frame = frame;
    run.numbers = s;  // parameters held as numbers are read where they are
    if (op.code == ESlotOp::TreeRun) {
        op.node->Run(run);
    } else if (op.code == ESlotOp::TreeDecl) {
        (void)static_cast<CStatement*>(op.node)->Exec(run);
    } else if (op.code == ESlotOp::TreeNum) {
        const SNum number = op.node->Num(run);
        s[op.a] = number;
    } else {
        const std::string_view text = op.node->View(run);
        t[op.a].assign(text.data(), text.size());
    }
}

// Gives up the values the activation's declarations made, on every way out,
// as the tree's frame gives up its values when its call ends: the slots then
// share `empty` (no allocation) until their declarations run again.
class [[nodiscard]] CValuesGivenUp {
public:
    CValuesGivenUp(itp::CVariable* frame, const std::vector<int32_t>& slots,
                   const itp::CVariable& empty)
        : m_frame(frame), m_slots(slots), m_empty(empty)
    {}
    ~CValuesGivenUp()
    {
        if (m_frame == nullptr) return;
        for (const int32_t slot : m_slots) m_frame[slot] = m_empty;
    }
    CValuesGivenUp(const CValuesGivenUp&) = delete;
    CValuesGivenUp& operator=(const CValuesGivenUp&) = delete;

private:
    itp::CVariable* m_frame;
    const std::vector<int32_t>& m_slots;
    const itp::CVariable& m_empty;
};

}  // namespace

void CSlotCode::RunFormat(const SSlotOp& op, CInterpreterCore& core, const SNum* s, std::string* t)
{
    // The format lives in the running activation's frame of values.
    itp::CVariable* values = m_valueFrames[static_cast<std::size_t>(m_textsActive - 1)].get();
    auto& format = *static_cast<CFormatValue*>(values[op.a].GetValue());
    if (op.code == ESlotOp::FormatFeed) {
        if (op.c == 0)
            format.Feed(s[op.b], op.begin, op.end);
        else
            format.Feed(t[op.b], op.begin, op.end);
        return;
    }
    if (op.c == 0)
        t[op.b] = format.Text(op.begin, op.end);
    else
        core.Write(format.Text(op.begin, op.end));
}

void CSlotCode::RunLocalContainer(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                                  SNum* s, std::string* t)
{
    if (op.code == ESlotOp::ContainerAssign) {
        itp::CVariable* values =
            op.a != 0 || op.c != 0
                ? m_valueFrames[static_cast<std::size_t>(m_textsActive - 1)].get()
                : nullptr;
        SSlotOp from = op;
        from.name = static_cast<CName*>(op.node);
        const itp::CVariable value = op.c != 0 ? values[op.b] : ContainerOf(from, core, scope);
        const itp::CVariable& target = op.a != 0 ? values[op.k.i] : ContainerOf(op, core, scope);
        if (target.GetValType() != op.name->GetType())
            RaiseError(kAssignToConst, op.begin, op.end, op.name->LValueName(), "");
        (void)target.GetValue()->OperatorAssign(value);
        return;
    }
    // The container lives in the running activation's frame of values.
    itp::CVariable* values = m_valueFrames[static_cast<std::size_t>(m_textsActive - 1)].get();
    switch (op.code) {
    case ESlotOp::LocalMethod:
        RunElementMethod(op, core, scope, s, values);
        return;
    case ESlotOp::LocalAssign:
        RunElementAssign(op, core, scope, s, values);
        return;
    case ESlotOp::LocalMapRead:
    case ESlotOp::LocalMapAssign:
    case ESlotOp::LocalMapAssignText:
        RunMap(op, core, scope, s, t, values);
        return;
    default:
        RunContainer(op, core, scope, s, t, m_texts, values);
        return;
    }
}

void CSlotCode::RunValueOp(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                           SNum* s, std::string* t)
{
    itp::CVariable* values = m_valueSlots.empty()
                                 ? nullptr
                                 : m_valueFrames[static_cast<std::size_t>(m_textsActive - 1)].get();
    if (op.code == ESlotOp::NodeCall) {
        // The arguments as the tree's call hands them over, then the operation
        // on the node's own handle, as the tree calls it on a name.
        const SNodeMethod& method = *static_cast<const CMethodCall*>(op.node)->NodeMethod();
        assert(values != nullptr);  // the node is a value the text declared
        SNodeArguments arguments;
        arguments.count = static_cast<unsigned char>(op.unary);
        for (std::size_t i = 0; i < arguments.count; ++i) {
            const std::size_t slot = static_cast<std::size_t>(op.b) + i;
            if (method.signature.parameters[i] == 's')
                arguments.texts[i] = &t[slot];
            else
                arguments.numbers[i] = s[slot];
        }
        std::string text;
        SNodeResult result{MakeInt(0, kInt), &text, ScriptNode::npos};
        CallNodeMethod(static_cast<CNodeValue*>(values[op.k.i].GetValue())->m_node, method,
                       arguments, result, op.begin, op.end);
        if (op.a < 0) return;
        if (op.kind == kStr)
            t[op.a].swap(text);
        else
            s[op.a] = Convert(result.number, op.kind);
        return;
    }
    if (op.code == ESlotOp::ValueAddress) {
        assert(values != nullptr);
        s[op.a].type = kInt;
        s[op.a].i = reinterpret_cast<int64_t>(&values[op.b]);
        return;
    }
    if (op.code == ESlotOp::DocumentCall) {
        const int32_t count = static_cast<unsigned char>(op.unary);
        std::vector<itp::CVariable> arguments;
        arguments.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            arguments.emplace_back(new CStrValue(t[op.b + i]), false);
        const SValueMethod& method = *static_cast<const CMethodCall*>(op.node)->ValueMethod();
        itp::CVariable result = core.GetVoid();  // replaced by a result, never changed
        if (op.c == 1) {
            (void)CallValueMethod(method, core.GetClassScope().GetState(), arguments, result, core,
                                  op.begin, op.end);
        } else if (op.c == 3) {
            const itp::CVariable object = ContainerOf(op, core, scope);
            (void)CallValueMethod(method, object, arguments, result, core, op.begin, op.end);
        } else {
            assert(values != nullptr);  // the object is a value the text declared or held
            const itp::CVariable object = values[op.k.i];
            if (op.c == 2) values[op.k.i] = core.GetVoid();
            (void)CallValueMethod(method, object, arguments, result, core, op.begin, op.end);
        }
        if (op.a < 0) return;
        if (op.kind == kDNode) {
            assert(values != nullptr);  // a dnode result goes to a value slot
            values[op.a] = result;
        } else if (op.kind == kStr) {
            t[op.a] = static_cast<CStrValue*>(result.GetValue())->m_text;
        } else {
            s[op.a] = Convert(static_cast<CNumValue*>(result.GetValue())->m_num, op.kind);
        }
        return;
    }
    // DeclValue, as the tree's declaration makes its value.
    assert(values != nullptr);
    itp::CVariable& slot = values[op.a];
    const bool isConst = op.unary != 0;
    switch (op.c) {
    case 0:
        if (op.kind == kNode) {
            // `node n;` is a new tree of its own, in the slot's value where no one shares it.
            itp::CValueBase* value = slot.GetValue();
            if (value->GetRefCount() == 1 && value->GetType() == kNode)
                static_cast<CNodeValue*>(value)->m_node = ScriptNode();
            else
                slot = itp::CVariable(new CNodeValue(ScriptNode()), isConst);
        } else {
            slot = itp::CVariable(MakeDefaultValue(op.kind), isConst);
        }
        break;
    case 1:
        slot = MakeConvertedCopy(values[op.b], op.kind, op.begin);
        break;
    case 2: {
        const itp::CVariable format(new CFormatValue(t[op.b], op.begin, op.end), false);
        slot = MakeConvertedCopy(format, op.kind, op.begin);
        break;
    }
    case 4:
        slot = MakeConvertedCopy(ContainerOf(op, core, scope), op.kind, op.begin);
        break;
    case 5: {
        // `boost::format g(f)` copies f, and the declaration copies that.
        const itp::CVariable format(values[op.b].GetValue()->Clone(), false);
        slot = MakeConvertedCopy(format, op.kind, op.begin);
        break;
    }
    default:
        slot = MakeConvertedCopy(itp::CVariable(slot), op.kind, op.begin);
        break;
    }
    if (op.kind != kNode) slot.SetConst(isConst);
    if (op.k.i >= 0) {
        const std::string& name = m_texts[static_cast<std::size_t>(op.k.i)];
        itp::CVariable member(slot);
        member.SetIsMember(true);
        itp::CScopeBase* where = ScopeOf(core, scope);
        where->RemoveMember(name);  // a second run in the same scope replaces it
        where->AddMember(name, member);
    }
}

void CSlotCode::RunSpilledTree(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                               SNum* s, std::string* t)
{
    // The kept frame serves the outermost piece running; a piece run
    // inside another of this code (a recursion) has one of its own.
    itp::CVariable* kept = nullptr;
    if (!m_valueSlots.empty()) {
        // The activation's own frame, where its values of other kinds live.
        itp::CVariable* values = m_valueFrames[static_cast<std::size_t>(m_textsActive - 1)].get();
        const std::vector<SSpilled>& spilled = m_spills[static_cast<std::size_t>(op.c - 1)];
        if (spilled.empty()) {
            RunPiece(op, core, scope, s, t, values);
            return;
        }
        const CSpilledFrame frame(spilled, s, t, values);
        RunPiece(op, core, scope, s, t, frame.Frame());
        return;
    }
    if (!m_spilling) {
        if (m_spillFrame == nullptr)
            m_spillFrame = std::make_unique<itp::CVariable[]>(
                static_cast<std::size_t>(std::max(m_frameSize, 1)));
        kept = m_spillFrame.get();
    }
    const CSpilling spilling(m_spilling, kept != nullptr);
    const CSpilledFrame frame(m_spills[static_cast<std::size_t>(op.c - 1)], s, t, kept);
    RunPiece(op, core, scope, s, t, frame.Frame());
}

bool CSlotCode::FitsAt(const CInterpreterCore& core, const SNum* frame) const
{
    // Compared as addresses: a caller's frame may be one of its own on the heap.
    const auto at = reinterpret_cast<std::uintptr_t>(frame);
    const auto begin = reinterpret_cast<std::uintptr_t>(core.SlotsBegin());
    const auto end = reinterpret_cast<std::uintptr_t>(core.SlotsEnd());
    return at >= begin && at <= end &&
           (end - at) / sizeof(SNum) >= static_cast<std::size_t>(m_frameSize);
}

void CSlotCode::RunCall(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope, SNum* s)
{
    itp::CScopeBase* const names = ScopeOf(core, scope);
    const CCall::SKeptCallee* kept = op.call->KeptCallee(core.GetClassScope(), names);
    if (kept == nullptr) {
        kept = FindCallee(op, core, names, s, nullptr);
        if (kept == nullptr) return;
    }
    CSlotCode& code = *kept->code;
    SNum* frame = s + op.b;
    SNum own[kFrameOnStack];
    bool held = false;
    if (scope != nullptr && code.m_frameSize <= op.kind) {
        // An action's call (its frame is on the C++ stack, never on the
        // slot stack): the callee's frame starts at the arguments where the
        // action's frame has room for it (`kind` is that room), as the
        // slots above the arguments are free until the call returns. The
        // calls the callee makes start the slot stack.
    } else if (scope != nullptr && code.FitsCallersFrame()) {
        // Else a small callee's frame is on this stack, as the tree's call
        // gives it one.
        for (int32_t i = 0; i < op.c; ++i) own[i] = frame[i];
        frame = own;
    } else {
        if (scope != nullptr || !code.FitsAt(core, frame)) {
            // A caller whose frame is not on the slot stack (a larger
            // action's callee, or one of a function's own): the callee's
            // frame is the stack's top, where there is room for it.
            frame = core.SlotTop();
            if (frame == nullptr || !code.FitsAt(core, frame)) {
                // No room left: the general call, with a frame of its own.
                const SNum result = op.call->CallWithNumbers(core, names, s + op.b);
                if (op.a >= 0) s[op.a] = result;
                return;
            }
            for (int32_t i = 0; i < op.c; ++i) frame[i] = s[op.b + i];
        }
        held = true;
    }
    // As CFunctionValue::Call enters a call: the call guard, the pass
    // count and the function's name on an error; the callee's loop runs
    // inline here, as a call of a small function runs little else.
    const CCallGuard guard(core, op.begin, op.end);
    core.CountPass(op.begin, op.end);
    const CSlotsHeld slots(held ? &core : nullptr, frame + code.m_frameSize);
    SNum result;
    try {
        if (kept->convert) {
            const std::size_t parameters = code.m_parameters.size();
            for (std::size_t i = 0; i < parameters; ++i)
                frame[i] = ParameterValue(frame[i], code.m_parameters[i]);
        }
        result = __builtin_expect(!code.m_usesTexts, 1)
                     ? code.Loop(core, frame, &code.m_noTexts, nullptr, nullptr)
                     : code.ExecuteWithTexts(core, frame, nullptr, nullptr);
    } catch (itp::CICppError& error) {
        error.SetFunction(kept->function->GetName());
        throw;
    }
    if (op.a >= 0) s[op.a] = kept->sameResult ? result : op.call->NumberOfCall(result);
}

void CSlotCode::RunCallText(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                            SNum* s, std::string* t)
{
    std::string& into = op.code == ESlotOp::CallText ? t[op.a] : *t;
    itp::CScopeBase* const names = ScopeOf(core, scope);
    const CCall::SKeptCallee* kept = op.call->KeptCallee(core.GetClassScope(), names);
    if (kept == nullptr) {
        kept = FindCallee(op, core, names, s, &into);
        if (kept == nullptr) return;
    }
    // As CFunctionValue::RunSlotCodeText enters the call (the call guard,
    // the pass count, the function's name on an error) and Run runs it,
    // with the callee's loop inline here: a text call's layers were most
    // of a small function's cost.
    CSlotCode& code = *kept->code;
    const CCallGuard guard(core, op.begin, op.end);
    core.CountPass(op.begin, op.end);
    try {
        if (code.m_frameSize > kFrameOnStack) {
            const CHeapActivation activation(code.m_active);
            (void)code.Execute(core, s + op.b, code.HeapFrame(), &into, nullptr);
            return;
        }
        SNum frame[kFrameOnStack];
        const std::size_t parameters = code.m_parameters.size();
        const SNum* arguments = s + op.b;
        if (parameters == 1) {
            // The commonest (the JSON example's LineStart(depth)), without the loop.
            frame[0] = ParameterValue(arguments[0], code.m_parameters[0]);
        } else {
            for (std::size_t i = 0; i < parameters; ++i)
                frame[i] = ParameterValue(arguments[i], code.m_parameters[i]);
        }
        // One loop inline here for code with texts and without (only the
        // former counts an activation of its texts), so that its dispatch
        // is the loop's own.
        int noActivation = 0;
        const CHeapActivation activation(code.m_usesTexts ? code.m_textsActive : noActivation);
        std::string* texts = code.m_usesTexts ? code.ActiveTexts() : &code.m_noTexts;
        if (__builtin_expect(!code.m_usesTexts || code.m_valueSlots.empty(), 1))
            (void)code.Loop(core, frame, texts, &into, nullptr);
        else
            (void)code.LoopWithValues(core, frame, texts, &into, nullptr);
    } catch (itp::CICppError& error) {
        error.SetFunction(kept->function->GetName());
        throw;
    }
}

// A count, then the bits of the text arguments, as the header names them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool CSlotCode::TakesArguments(std::size_t count, uint64_t texts) const
{
    if (count != m_parameters.size() || m_writesBack || !m_valueParameters.empty()) return false;
    uint64_t parameters = 0;
    for (const int32_t slot : m_textParameters) parameters |= uint64_t{1} << slot;
    return parameters == texts;
}

void CSlotCode::RunCallWithTexts(const SSlotOp& op, CInterpreterCore& core, itp::CScopeBase* scope,
                                 SNum* s, std::string* t, const SReferences* references)
{
    // Each text argument's place; its number slot holds an int, as the
    // callee's slot of a str parameter does.
    if ((static_cast<uint64_t>(op.k.i) >> kTextCallArguments) != 0) {
        RunCallWithReferences(op, core, scope, s, t, references);
        return;
    }
    const auto count = static_cast<std::size_t>(op.c);
    const auto bits = static_cast<uint64_t>(op.k.i);
    const std::string* texts[kTextCallArguments] = {};
    for (std::size_t i = 0; i < count; ++i) {
        if ((bits >> i & 1U) == 0) continue;
        const std::size_t slot = static_cast<std::size_t>(op.b) + i;
        texts[i] = &t[slot];
        s[slot] = IntOf(0);
    }
    std::string* into = op.kind == 1 ? &t[op.a] : nullptr;
    itp::CScopeBase* const names = ScopeOf(core, scope);
    const CCall::SKeptCallee* kept = op.call->KeptCallee(core.GetClassScope(), names);
    if (kept == nullptr) {
        // Kept where the function's compiled form binds each argument to a
        // parameter of its kind and hands back a result of the call's kind.
        CFunctionValue& function = op.call->CalleeIn(core, names);
        const CBody* body = function.CodeBody();
        CSlotCode* code = body != nullptr ? body->SlotCode() : nullptr;
        const uint8_t result = function.GetReturnType();
        if (code != nullptr && code->TakesArguments(count, bits) &&
            (into != nullptr ? result == kStr : IsNum(result)))
            kept = op.call->KeepCallee(core, names, function, *code);
        if (kept == nullptr) {
            // The general call, which binds the arguments as the tree's does.
            SNum number = MakeInt(0, kInt);
            op.call->CallWithSlots(core, names, s + op.b, texts, &number, into);
            if (into == nullptr && op.a >= 0) s[op.a] = number;
            return;
        }
    }
    // As CFunctionValue::Call enters a call: the call guard, the pass count
    // and the function's name on an error. The callee copies each text into
    // a slot of its own (ExecuteWithTexts), which it may change.
    CSlotCode& code = *kept->code;
    const CCallGuard guard(core, op.begin, op.end);
    core.CountPass(op.begin, op.end);
    SNum number;
    try {
        code.m_textArguments = texts;
        if (!kept->convert && code.m_frameSize <= kFrameOnStack) {
            // Every argument is of its parameter's kind: a frame on this
            // stack takes them as they are.
            SNum frame[kFrameOnStack];
            for (std::size_t i = 0; i < count; ++i)
                frame[i] = s[static_cast<std::size_t>(op.b) + i];
            number = code.ExecuteWithTexts(core, frame, into, nullptr);
        } else {
            number = code.Run(core, s + op.b, into);
        }
    } catch (itp::CICppError& error) {
        error.SetFunction(kept->function->GetName());
        throw;
    }
    if (into == nullptr && op.a >= 0)
        s[op.a] = kept->sameResult ? number : op.call->NumberOfCall(number);
}

namespace {

// The values that a call's reference arguments share with the callee while
// it runs, one per slot named, and each slot given its value's number or
// text when the call ends, on every way out (as the tree's slot shares its
// value with the callee, a change made before an error stays).
class [[nodiscard]] CReferencedSlots {
public:
    CReferencedSlots(SNum* s, std::string* t) : m_s(s), m_t(t) {}
    ~CReferencedSlots()
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            const SShared& shared = m_shared[i];
            if (shared.text)
                m_t[shared.slot] = static_cast<CStrValue*>(shared.variable.GetValue())->m_text;
            else
                m_s[shared.slot] =
                    Convert(static_cast<CNumValue*>(shared.variable.GetValue())->m_num,
                            m_s[shared.slot].type);
        }
    }
    CReferencedSlots(const CReferencedSlots&) = delete;
    CReferencedSlots& operator=(const CReferencedSlots&) = delete;

    // The value shared for the slot `slot` (a text slot when `text`): `bound`
    // where not null (the value a reference parameter's slot stands for,
    // given the slot's number or text first), else a value of its own.
    const itp::CVariable& Share(int32_t slot, bool text, itp::CValueBase* bound = nullptr)
    {
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_shared[i].slot == slot && m_shared[i].text == text) return m_shared[i].variable;
        SShared& shared = m_shared[m_count++];
        shared.slot = slot;
        shared.text = text;
        if (bound != nullptr) {
            if (text)
                static_cast<CStrValue*>(bound)->m_text = m_t[slot];
            else
                static_cast<CNumValue*>(bound)->m_num = m_s[slot];
            shared.variable = itp::CVariable(bound, false);
        } else {
            shared.variable = text ? itp::CVariable(new CStrValue(m_t[slot]), false)
                                   : itp::CVariable(new CNumValue(m_s[slot]), false);
        }
        return shared.variable;
    }

private:
    struct SShared {
        int32_t slot = -1;
        bool text = false;
        itp::CVariable variable;
    };
    SNum* m_s;
    std::string* m_t;
    SShared m_shared[CSlotCode::kTextCallArguments];
    std::size_t m_count = 0;
};

}  // namespace

void CSlotCode::RunCallWithReferences(const SSlotOp& op, CInterpreterCore& core,
                                      itp::CScopeBase* scope, SNum* s, std::string* t,
                                      const SReferences* references)
{
    // A callee with a reference parameter runs as its tree, which shares a
    // value with the caller: each slot named is such a value for the call.
    const auto count = static_cast<std::size_t>(op.c);
    const auto bits = static_cast<uint64_t>(op.k.i);
    const std::string* texts[kTextCallArguments] = {};
    const itp::CVariable* shared[kTextCallArguments] = {};
    std::string* into = op.kind == 1 ? &t[op.a] : nullptr;
    SNum number = MakeInt(0, kInt);
    std::string result;
    {
        CReferencedSlots slots(s, t);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = static_cast<std::size_t>(op.b) + i;
            if ((bits >> (i + 4 * kTextCallArguments) & 1U) != 0) {
                // A value the text declared: the callee shares its variable.
                // NOLINTNEXTLINE(performance-no-int-to-ptr): ValueAddress put it there
                shared[i] = reinterpret_cast<const itp::CVariable*>(s[slot].i);
                continue;
            }
            if ((bits >> (i + 3 * kTextCallArguments) & 1U) != 0) {
                // An element bound to a const reference: the element itself,
                // at the index its slot holds, as the tree's subscript finds it.
                shared[i] = VectorElement(ContainerOf(op, core, scope), Convert(s[slot], kInt).i,
                                          op.node->Begin(), op.node->End());
                continue;
            }
            if ((bits >> (i + kTextCallArguments) & 1U) != 0) {
                const auto named = static_cast<int32_t>(s[slot].i);
                // A reference parameter's slot: the callee shares the value
                // it is bound to, as the tree's parameter is that value.
                itp::CValueBase* bound = references != nullptr && references->bound != nullptr &&
                                                 static_cast<std::size_t>(named) < references->count
                                             ? references->bound[named]
                                             : nullptr;
                shared[i] = &slots.Share(named, op.call->ArgumentType(i) == kStr, bound);
            } else if ((bits >> i & 1U) != 0) {
                texts[i] = &t[slot];
            }
        }
        // The variables of the scope chain bound to const references, which
        // the call reads from their names as the tree's call does.
        const auto named = static_cast<uint32_t>(bits >> (2 * kTextCallArguments));
        op.call->CallWithSlots(core, ScopeOf(core, scope), s + op.b, texts, &number,
                               into != nullptr ? &result : nullptr, shared, named);
    }
    // The result after the slots took their values: it may be one of them.
    if (into != nullptr)
        into->swap(result);
    else if (op.a >= 0)
        s[op.a] = number;
}

void CSlotCode::RunActionIn(CInterpreterCore& core, SNum* s, itp::CScopeBase* scope)
{
    // An action takes no arguments: straight into the loop, each way in a
    // function of its own, so that the way with texts saves no registers
    // for the other's loop.
    if (!m_usesTexts) {
        RunNumberAction(core, s, scope);
        return;
    }
    (void)ExecuteWithTexts(core, s, nullptr, scope);
}

void CSlotCode::RunNumberAction(CInterpreterCore& core, SNum* s, itp::CScopeBase* scope)
{
    (void)Loop(core, s, &m_noTexts, nullptr, scope);
}

// `arguments` may be the frame itself (RunInFrame).
SNum CSlotCode::Execute(CInterpreterCore& core, const SNum* arguments, SNum* s, std::string* text,
                        itp::CScopeBase* scope)
{
    const std::size_t parameters = m_parameters.size();
    for (std::size_t i = 0; i < parameters; ++i)
        s[i] = ParameterValue(arguments[i], m_parameters[i]);
    // Code without texts has no text operation to read `m_noTexts`.
    if (__builtin_expect(!m_usesTexts, 1)) return Loop(core, s, &m_noTexts, text, scope);
    return ExecuteWithTexts(core, s, text, scope);
}

std::string* CSlotCode::ActiveTexts()
{
    // A depth met before, with no text arguments to bind: the kept texts,
    // without the frame of a call. The outermost activation (every run of
    // an action, and a function called from outside itself) reads its
    // texts' place without the vector's.
    if (__builtin_expect(
            m_textsActive == 1 && m_firstTexts != nullptr && m_textArguments == nullptr, 1))
        return m_firstTexts;
    const auto index = static_cast<std::size_t>(m_textsActive - 1);
    if (__builtin_expect(index < m_textFrames.size() && m_textArguments == nullptr, 1))
        return m_textFrames[index].get();
    return NewActiveTexts();
}

SNum CSlotCode::ExecuteWithTexts(CInterpreterCore& core, SNum* s, std::string* text,
                                 itp::CScopeBase* scope)
{
    const CHeapActivation activation(m_textsActive);
    std::string* t = ActiveTexts();
    if (__builtin_expect(m_valueSlots.empty(), 1)) return Loop(core, s, t, text, scope);
    return LoopWithValues(core, s, t, text, scope);
}

SNum CSlotCode::LoopWithValues(CInterpreterCore& core, SNum* s, std::string* t, std::string* text,
                               itp::CScopeBase* scope)
{
    itp::CVariable* frame = ActiveValues();
    const CValuesGivenUp values(frame, m_valueSlots, core.GetVoid());
    if (m_valueArguments != nullptr) {
        // Taken before the code runs, so that calls it makes find none.
        for (const int32_t slot : m_valueParameters) frame[slot] = m_valueArguments[slot];
        m_valueArguments = nullptr;
    }
    return Loop(core, s, t, text, scope);
}

itp::CVariable* CSlotCode::ActiveValues()
{
    if (m_valueSlots.empty()) return nullptr;
    const auto index = static_cast<std::size_t>(m_textsActive - 1);
    while (m_valueFrames.size() <= index)
        m_valueFrames.push_back(
            std::make_unique<itp::CVariable[]>(static_cast<std::size_t>(std::max(m_frameSize, 1))));
    return m_valueFrames[index].get();
}

std::string* CSlotCode::NewActiveTexts()
{
    // This activation's texts, kept for the next one at this depth.
    const auto index = static_cast<std::size_t>(m_textsActive - 1);
    if (m_textFrames.size() <= index)
        m_textFrames.push_back(
            std::make_unique<std::string[]>(static_cast<std::size_t>(std::max(m_frameSize, 1))));
    m_firstTexts = m_textFrames.front().get();
    std::string* t = m_textFrames[index].get();
    if (m_textArguments != nullptr) {
        // Taken before the code runs, so that calls it makes find none.
        for (const int32_t slot : m_textParameters) t[slot] = *m_textArguments[slot];
        m_textArguments = nullptr;
    }
    return t;
}

// The loop.
SNum CSlotCode::Loop(CInterpreterCore& core, SNum* s, std::string* t, std::string* text,
                     itp::CScopeBase* scope)
{
    const SSlotOp* ops = m_ops.data();
    const SSlotOp* op = ops;
    for (;;) {
        // Every operation has its case (-Wswitch-enum holds the list
        // complete), so the dispatch needs no range test.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
        switch (op->code) {
        default:
            __builtin_unreachable();
        case ESlotOp::Const:
            s[op->a] = op->k;
            break;
        case ESlotOp::Move:
            s[op->a] = s[op->b];
            break;
        case ESlotOp::Convert:
            s[op->a] = Convert(s[op->b], op->kind);
            break;
        case ESlotOp::Bool:
            s[op->a] = MakeBool(AsBool(s[op->b]));
            break;
        case ESlotOp::AddInt:
            s[op->a] = IntOf(s[op->b].i + s[op->c].i);
            break;
        case ESlotOp::SubInt:
            s[op->a] = IntOf(s[op->b].i - s[op->c].i);
            break;
        case ESlotOp::MulInt:
            s[op->a] = IntOf(static_cast<int64_t>(static_cast<uint64_t>(s[op->b].i) *
                                                  static_cast<uint64_t>(s[op->c].i)));
            break;
        case ESlotOp::AddIntK:
            s[op->a] = IntOf(s[op->b].i + op->k.i);
            break;
        case ESlotOp::AddUIntK: {
            SNum sum;
            sum.type = kUInt;
            sum.i = static_cast<uint32_t>(s[op->b].i + op->k.i);
            s[op->a] = sum;
            break;
        }
        case ESlotOp::LessInt:
            s[op->a] = MakeBool(s[op->b].i < s[op->c].i);
            break;
        case ESlotOp::LessIntK:
            s[op->a] = MakeBool(s[op->b].i < op->k.i);
            break;
        case ESlotOp::Compute:
            s[op->a] = Compute(op->op, s[op->b], s[op->c], op->kind, op->begin, op->end);
            break;
        case ESlotOp::Unary:
            RunUnary(*op, s);
            break;
        case ESlotOp::IncDec:
            RunIncDec(*op, s);
            break;
        case ESlotOp::Jump:
            op = ops + op->a;
            continue;
        case ESlotOp::JumpIfNot:
            if (!AsBool(s[op->b])) {
                op = ops + op->a;
                continue;
            }
            break;
        case ESlotOp::JumpIf:
            if (AsBool(s[op->b])) {
                op = ops + op->a;
                continue;
            }
            break;
        case ESlotOp::Pass:
            core.CountPass(op->begin, op->end);
            break;
        case ESlotOp::Call:
            RunCall(*op, core, scope, s);
            break;
        case ESlotOp::ReadName:
            // An element's number straight from its binding; anything else RunName's way.
            if (CNumValue* place = BoundNumber(*op, core, scope)) {
                s[op->a] = place->m_num;
                break;
            }
            RunName(*op, core, scope, s);
            break;
        case ESlotOp::StoreName:
            if (op->b == 0 && op->a < 0) {
                if (CNumValue* place = BoundNumber(*op, core, scope)) {
                    place->m_num = Convert(s[op->c], place->m_num.type);
                    break;
                }
            }
            RunName(*op, core, scope, s);
            break;
        case ESlotOp::StepName:
            RunName(*op, core, scope, s);
            break;
        case ESlotOp::TextConst:
        case ESlotOp::TextMove:
        case ESlotOp::TextAppend:
        case ESlotOp::TextAppendK:
        case ESlotOp::TextSize:
        case ESlotOp::TextEmpty:
            RunText(*op, s, t, m_texts);
            break;
        case ESlotOp::TextClear:
            t[op->a].clear();
            break;
        case ESlotOp::StoreNameText:
            RunNameText(*op, core, scope, t);
            break;
        case ESlotOp::ElementMethod:
            // A vector's size or last number straight from its binding
            // (the JSON example's depth); anything else RunElementMethod's way.
            if (AlwaysHoldsVector(*op)) {
                if (CVectorValue* vector = HeldVector(*op, core, scope, s)) {
                    const auto& items = vector->m_items;
                    if (op->c == 0) {
                        SNum count;
                        count.type = kUInt;
                        count.i = static_cast<uint32_t>(items.size());
                        s[op->a] = count;
                        break;
                    }
                    if (!items.empty()) {
                        itp::CValueBase* value = items.back().GetValue();
                        if (IsExactly<CNumValue>(value)) {
                            const SNum number = static_cast<CNumValue*>(value)->m_num;
                            if (number.type == op->kind) {
                                s[op->a] = number;
                                break;
                            }
                        }
                    }
                }
            }
            RunElementMethod(*op, core, scope, s);
            break;
        case ESlotOp::ElementChange:
            RunElementChange(*op, core, scope, s);
            break;
        case ESlotOp::ElementAssign:
            // `v[i] += n` on ints, straight on the bound vector's element
            // (the JSON example's count); anything else RunElementAssign's way.
            if (op->unary != 0 && op->op == EOp::Add && op->kind == kInt && op->k.type == kInt &&
                s[op->c].type == kInt && !IsFloating(s[op->b].type)) {
                if (CVectorValue* vector = HeldVector(*op, core, scope, s)) {
                    const auto index = static_cast<int32_t>(static_cast<uint32_t>(s[op->b].i));
                    auto& items = vector->m_items;
                    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
                        itp::CValueBase* element =
                            items[static_cast<std::size_t>(index)].GetValue();
                        if (IsExactly<CNumValue>(element)) {
                            SNum& place = static_cast<CNumValue*>(element)->m_num;
                            if (place.type == kInt) {
                                place = IntOf(place.i + s[op->c].i);
                                if (op->a >= 0) s[op->a] = place;
                                break;
                            }
                        }
                    }
                }
            }
            RunElementAssign(*op, core, scope, s);
            break;
        case ESlotOp::CallText:
            RunCallText(*op, core, scope, s, t);
            break;
        case ESlotOp::CompareText:
            RunCompareText(*op, s, t, m_texts);
            break;
        case ESlotOp::CallWithTexts:
            RunCallWithTexts(
                *op, core, scope, s, t,
                m_references != nullptr && m_references->frame == s ? m_references : nullptr);
            break;
        case ESlotOp::ReturnText:
            // A text that fits the result's buffer is copied; a longer one
            // moves there (the slot is not read again in this activation,
            // and the next one writes it first), which saves allocating. An
            // empty one (the JSON example's compact line start) only empties
            // the result, without the string's copy.
            if (text != nullptr) {
                if (t[op->a].empty())
                    text->clear();
                else if (t[op->a].size() <= text->capacity())
                    text->assign(t[op->a]);
                else
                    text->swap(t[op->a]);
            }
            return MakeInt(0, kInt);
        case ESlotOp::ReturnCallText:
            RunCallText(*op, core, scope, s, text != nullptr ? text : t + op->a);
            return MakeInt(0, kInt);
        case ESlotOp::OutOpen:
            core.OpenOutput(op->begin, op->end);
            break;
        case ESlotOp::OutConst:
            core.WritePiece(m_texts[static_cast<std::size_t>(op->b)]);
            break;
        case ESlotOp::OutText:
            // An empty text writes nothing (the JSON example's compact line
            // start): no call.
            if (!t[op->b].empty()) core.WritePiece(t[op->b]);
            break;
        case ESlotOp::OutToken:
            // The token's text straight from the state (the JSON example's
            // member name); without a state RunOutput raises the call's error.
            if (morva::CMV_ParseStateAbs<char>* state = core.GetState()) {
                core.WritePiece(LastTokenText(*state));
                break;
            }
            RunOutput(*op, core, scope, s);
            break;
        case ESlotOp::OutLine:
        case ESlotOp::OutNum:
            RunOutput(*op, core, scope, s);
            break;
        case ESlotOp::TreeRun:
        case ESlotOp::TreeNum:
        case ESlotOp::TreeText:
        case ESlotOp::TreeDecl:
            if (op->c != 0)
                RunSpilledTree(*op, core, scope, s, t);
            else
                RunTree(*op, core, scope, s, t);
            break;
        case ESlotOp::Return: {
            const SNum result = s[op->a];
            return result.type == op->kind ? result : ConvertKind(result, op->kind);
        }
        case ESlotOp::ReturnAction:
            ReturnFromAction(*op, core, scope, s, t);
            return MakeInt(0, kInt);
        case ESlotOp::Member:
            DeclareMember(*op, core, scope, s);
            break;
        case ESlotOp::MemberText:
            DeclareTextMember(*op, core, scope, t);
            break;
        case ESlotOp::RefsOut:
            MoveReferences(true, s, t);
            break;
        case ESlotOp::RefsIn:
            MoveReferences(false, s, t);
            break;
        case ESlotOp::ReadNameText:
            RunReadNameText(*op, core, scope, t);
            break;
        case ESlotOp::TextSubstr:
        case ESlotOp::TextFind:
        case ESlotOp::TextErase:
            RunTextMethod(*op, s, t, m_texts);
            break;
        case ESlotOp::ReturnNone:
            if (m_result == kStr && text != nullptr) text->clear();
            return MakeInt(0, IsNum(m_result) ? m_result : kInt);
        case ESlotOp::TokenText:
            RunTokenText(*op, core, scope, t);
            break;
        case ESlotOp::ForgetHandles:
            for (int32_t i = 0; i < op->b; ++i) s[op->a + i].i = 0;
            break;
        case ESlotOp::ElementClear:
        case ESlotOp::ElementPush:
        case ESlotOp::ElementRead:
        case ESlotOp::ElementAssignText:
            RunContainer(*op, core, scope, s, t, m_texts);
            break;
        case ESlotOp::FormatFeed:
        case ESlotOp::FormatText:
            RunFormat(*op, core, s, t);
            break;
        case ESlotOp::Builtin:
            RunBuiltin(*op, s, t);
            break;
        case ESlotOp::StateQuery:
            RunStateQuery(*op, core, s, t);
            break;
        case ESlotOp::MapRead:
        case ESlotOp::MapAssign:
        case ESlotOp::MapAssignText:
            RunMap(*op, core, scope, s, t);
            break;
        case ESlotOp::TextChange:
            RunTextChange(*op, s, t);
            break;
        case ESlotOp::LocalMethod:
        case ESlotOp::LocalClear:
        case ESlotOp::LocalPush:
        case ESlotOp::LocalRead:
        case ESlotOp::LocalAssign:
        case ESlotOp::LocalAssignText:
        case ESlotOp::ContainerAssign:
        case ESlotOp::LocalMapRead:
        case ESlotOp::LocalMapAssign:
        case ESlotOp::LocalMapAssignText:
            RunLocalContainer(*op, core, scope, s, t);
            break;
        case ESlotOp::DeclValue:
        case ESlotOp::DocumentCall:
        case ESlotOp::ValueAddress:
        case ESlotOp::NodeCall:
            RunValueOp(*op, core, scope, s, t);
            break;
        }
#pragma GCC diagnostic pop
        ++op;
    }
}

// ---- reference parameters -----------------------------------------------------

namespace {

// Gives each value a non-const reference parameter is bound to its slot's
// last number or text when the call ends, on every way out (an error
// included, as the tree's parameter has changed the value by then).
class [[nodiscard]] CReferencesWritten {
public:
    CReferencesWritten(itp::CValueBase* const* places, const std::vector<int32_t>& textParameters,
                       std::size_t count, const SNum* s, std::string* t,
                       CSlotCode::SReferences*& running, CSlotCode::SReferences& references)
        : m_places(places),
          m_textParameters(textParameters),
          m_count(count),
          m_s(s),
          m_t(t),
          m_running(running),
          m_before(running),
          m_references(references)
    {
        m_running = &m_references;
    }
    ~CReferencesWritten()
    {
        m_running = m_before;
        // After a RefsOut the bound values hold the last ones (the code
        // ended inside the operation it was around: an error, a `return`
        // of a call's value).
        if (m_places == nullptr || m_references.out) return;
        for (std::size_t i = 0; i < m_count; ++i) {
            itp::CValueBase* place = m_places[i];
            if (place == nullptr) continue;
            const auto slot = static_cast<int32_t>(i);
            if (m_t != nullptr && std::find(m_textParameters.begin(), m_textParameters.end(),
                                            slot) != m_textParameters.end())
                static_cast<CStrValue*>(place)->m_text = m_t[i];
            else
                static_cast<CNumValue*>(place)->m_num = m_s[i];
        }
    }
    CReferencesWritten(const CReferencesWritten&) = delete;
    CReferencesWritten& operator=(const CReferencesWritten&) = delete;

private:
    itp::CValueBase* const* m_places;
    const std::vector<int32_t>& m_textParameters;
    std::size_t m_count;
    const SNum* m_s;
    std::string* m_t;
    CSlotCode::SReferences*& m_running;
    CSlotCode::SReferences* m_before;
    CSlotCode::SReferences& m_references;
};

// Whether `op` may reach a value outside the frame: a name of the scope
// chain, a call, a container, a piece of the tree naming more than locals.
bool ReachesOutside(const SSlotOp& op)
{
    switch (op.code) {
    case ESlotOp::Call:
    case ESlotOp::CallText:
    case ESlotOp::ReturnCallText:
    case ESlotOp::CallWithTexts:
    case ESlotOp::ReadName:
    case ESlotOp::StoreName:
    case ESlotOp::StepName:
    case ESlotOp::ReadNameText:
    case ESlotOp::StoreNameText:
    case ESlotOp::ElementMethod:
    case ESlotOp::ElementChange:
    case ESlotOp::ElementAssign:
    case ESlotOp::Member:
    case ESlotOp::MemberText:
    case ESlotOp::ReturnAction:
    case ESlotOp::ElementClear:
    case ESlotOp::ElementPush:
    case ESlotOp::ElementRead:
    case ESlotOp::ElementAssignText:
    case ESlotOp::MapRead:
    case ESlotOp::MapAssign:
    case ESlotOp::MapAssignText:
    case ESlotOp::TreeDecl:
    case ESlotOp::ContainerAssign:
    case ESlotOp::DeclValue:
    case ESlotOp::DocumentCall:
    case ESlotOp::NodeCall:
        return true;
    case ESlotOp::TreeRun:
    case ESlotOp::TreeNum:
    case ESlotOp::TreeText:
        return op.node == nullptr || !CSlotCompiler::NamesOnlyLocals(*op.node);
    default:
        return false;
    }
}

}  // namespace

bool CSlotCode::BracketReferences()
{
    if (!m_valueSlots.empty()) return false;
    std::vector<SSlotOp> placed;
    std::vector<int32_t> moved(m_ops.size());  // each operation's new index
    SSlotOp out;
    out.code = ESlotOp::RefsOut;
    SSlotOp in;
    in.code = ESlotOp::RefsIn;
    for (std::size_t i = 0; i < m_ops.size(); ++i) {
        moved[i] = static_cast<int32_t>(placed.size());
        const bool reaches = ReachesOutside(m_ops[i]);
        if (reaches) placed.push_back(out);
        placed.push_back(m_ops[i]);
        if (reaches) placed.push_back(in);
    }
    for (SSlotOp& op : placed)
        if (op.code == ESlotOp::Jump || op.code == ESlotOp::JumpIf || op.code == ESlotOp::JumpIfNot)
            op.a = moved[static_cast<std::size_t>(op.a)];
    m_ops = std::move(placed);
    return true;
}

bool CSlotCode::IsTextParameter(std::size_t index) const
{
    return std::find(m_textParameters.begin(), m_textParameters.end(),
                     static_cast<int32_t>(index)) != m_textParameters.end();
}

void CSlotCode::MoveReferences(bool out, SNum* s, std::string* t)
{
    // Only the activation that runs with its references as slots has them;
    // the same code called another way (its arguments copies) has none.
    SReferences* references = m_references;
    if (references == nullptr || references->frame != s) return;
    references->out = out;
    const std::size_t count = m_parameters.size();
    for (std::size_t i = 0; i < count; ++i) {
        itp::CValueBase* place =
            out ? (references->places != nullptr ? references->places[i] : nullptr)
                : (references->bound != nullptr ? references->bound[i] : nullptr);
        if (place == nullptr) continue;
        if (IsTextParameter(i)) {
            std::string& value = static_cast<CStrValue*>(place)->m_text;
            if (out)
                value = t[i];
            else
                t[i] = value;
        } else {
            SNum& value = static_cast<CNumValue*>(place)->m_num;
            if (out)
                value = s[i];
            else
                s[i] = Convert(value, m_parameters[i]);
        }
    }
}

bool CSlotCode::KeepsToItsFrame() const
{
    return std::all_of(m_ops.begin(), m_ops.end(), [](const SSlotOp& op) {
        switch (op.code) {
        case ESlotOp::Call:
        case ESlotOp::CallText:
        case ESlotOp::ReturnCallText:
        case ESlotOp::CallWithTexts:
        case ESlotOp::ReadName:
        case ESlotOp::StoreName:
        case ESlotOp::StepName:
        case ESlotOp::ReadNameText:
        case ESlotOp::StoreNameText:
        case ESlotOp::ElementMethod:
        case ESlotOp::ElementChange:
        case ESlotOp::ElementAssign:
        case ESlotOp::Member:
        case ESlotOp::MemberText:
        case ESlotOp::ReturnAction:
        case ESlotOp::ElementClear:
        case ESlotOp::ElementPush:
        case ESlotOp::ElementRead:
        case ESlotOp::ElementAssignText:
        case ESlotOp::TreeDecl:
        case ESlotOp::MapRead:
        case ESlotOp::MapAssign:
        case ESlotOp::MapAssignText:
        case ESlotOp::ContainerAssign:
        case ESlotOp::DeclValue:
        case ESlotOp::DocumentCall:
        case ESlotOp::NodeCall:
            return false;
        case ESlotOp::TreeRun:
        case ESlotOp::TreeNum:
        case ESlotOp::TreeText:
            return op.node != nullptr && CSlotCompiler::NamesOnlyLocals(*op.node);
        default:
            return true;
        }
    });
}

SNum CSlotCode::RunWithReferences(CInterpreterCore& core, const SNum* arguments,
                                  const std::string* const* texts, std::string* text,
                                  SReferences references)
{
    m_textArguments = texts;
    if (m_frameSize > kFrameOnStack) {
        const CHeapActivation activation(m_active);
        return ExecuteWithReferences(core, arguments, HeapFrame(), text, references);
    }
    SNum frame[kFrameOnStack];
    return ExecuteWithReferences(core, arguments, frame, text, references);
}

SNum CSlotCode::ExecuteWithReferences(CInterpreterCore& core, const SNum* arguments, SNum* s,
                                      std::string* text, SReferences& references)
{
    itp::CValueBase* const* places = references.places;
    const std::size_t parameters = m_parameters.size();
    for (std::size_t i = 0; i < parameters; ++i)
        s[i] = ParameterValue(arguments[i], m_parameters[i]);
    references.frame = s;
    references.count = parameters;
    if (!m_usesTexts) {
        const CReferencesWritten written(places, m_textParameters, parameters, s, nullptr,
                                         m_references, references);
        return Loop(core, s, &m_noTexts, text, nullptr);
    }
    const CHeapActivation activation(m_textsActive);
    std::string* t = ActiveTexts();
    // Code that declares values of other kinds is not run with its
    // references as slots (BracketReferences): there are none to give up.
    assert(m_valueSlots.empty());
    const CReferencesWritten written(places, m_textParameters, parameters, s, t, m_references,
                                     references);
    return Loop(core, s, t, text, nullptr);
}

std::string CSlotCode::Listing() const
{
    static const char* const kNames[] = {
        "Const", "Move", "Convert", "Bool", "AddInt", "SubInt", "MulInt", "AddIntK", "LessInt",
        "LessIntK", "Compute", "Unary", "IncDec", "Jump", "JumpIfNot", "JumpIf", "Pass", "Call",
        "ReadName", "StoreName", "StepName", "Return", "ReturnNone", "TextConst", "TextClear",
        "TextMove", "TextAppend", "TextAppendK", "CallText", "ReturnText", "ReturnCallText",
        "OutOpen", "OutConst", "OutText", "OutToken", "OutLine", "OutNum", "TreeRun", "TreeNum",
        "TreeText", "TextSize", "TextEmpty", "StoreNameText", "ElementMethod", "ElementChange",
        "ReturnAction", "ReadNameText", "Member", "ElementAssign", "AddUIntK", "CompareText",
        "CallWithTexts", "TokenText", "ElementClear", "ElementPush", "ElementRead",
        "ElementAssignText", "ForgetHandles", "TextSubstr", "TextFind", "TextErase", "TreeDecl",
        // formats, built-ins, state questions, maps and text changes
        "FormatFeed", "FormatText", "Builtin", "StateQuery", "MapRead", "MapAssign",
        "MapAssignText", "TextChange",
        // declarations and shared calls
        "MemberText", "RefsOut", "RefsIn",
        // containers the text declared
        "LocalMethod", "LocalClear", "LocalPush", "LocalRead", "LocalAssign", "LocalAssignText",
        "ContainerAssign", "LocalMapRead", "LocalMapAssign", "LocalMapAssignText",
        // values of other kinds and the document
        "DeclValue", "DocumentCall", "ValueAddress", "NodeCall"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(ESlotOp::NodeCall) + 1,
                  "one name per operation");
    std::ostringstream out;
    for (std::size_t i = 0; i < m_ops.size(); ++i) {
        const SSlotOp& op = m_ops[i];
        out << i << ": " << kNames[static_cast<int>(op.code)] << ' ' << op.a << ' ' << op.b << ' '
            << op.c << '\n';
    }
    return out.str();
}

std::unique_ptr<CSlotCode> CSlotCode::CompileExpression(CNode& expression, uint8_t type,
                                                        std::string* reason)
{
    CSlotCompiler compiler(0, kVoid, true);
    if (!compiler.WholeExpression(expression, type)) {
        if (reason != nullptr)
            *reason = compiler.Reason().empty() ? "another construct" : compiler.Reason();
        return nullptr;
    }
    std::unique_ptr<CSlotCode> code(new CSlotCode());
    code->m_ops = compiler.TakeOps();
    SSlotOp end;
    end.code = ESlotOp::ReturnNone;  // never reached: the value ends the code
    code->m_ops.push_back(end);
    code->m_ops.shrink_to_fit();
    code->m_texts = compiler.TakeTexts();
    code->m_spills = compiler.TakeSpills();
    code->m_usesTexts = compiler.UsesTexts();
    code->m_frameSize = compiler.FrameSize();
    if (compiler.HandleCount() > 0)
        code->m_frameSize += PlaceHandles(code->m_ops, compiler.HandleCount(), code->m_frameSize);
    code->m_result = kVoid;
    // A callee's frame goes above a call's arguments, as in an action's.
    const int32_t frameSlots = std::max(code->m_frameSize, kFrameOnStack);
    for (SSlotOp& op : code->m_ops)
        if (op.code == ESlotOp::Call)
            op.kind = static_cast<uint8_t>(std::clamp(frameSlots - op.b, 0, 255));
    code->m_returns = true;
    return code;
}

bool CSlotCode::NamesNothing() const
{
    // A name, a call or a piece of the tree reads the scope the code runs in.
    return std::all_of(m_ops.begin(), m_ops.end(), [](const SSlotOp& op) {
        return op.name == nullptr && op.call == nullptr && op.node == nullptr;
    });
}

}  // namespace ival

void ivalrun_EnableSlotCode(bool enabled) { ival::EnableSlotCode(enabled); }

bool ivalrun_SlotCodeEnabled() { return ival::SlotCodeEnabled(); }

void ivalrun_ListTreeBodies(std::vector<std::string>* list)
{
    ival::g_treeBodies.store(list, std::memory_order_relaxed);
}

void ivalrun_ListTreePieces(std::vector<std::string>* list)
{
    ival::g_treePieces.store(list, std::memory_order_relaxed);
}

bool ivalrun_HasSlotCode(itp::CValueBase* function)
{
    const auto* value = dynamic_cast<ival::CFunctionValue*>(function);
    return value != nullptr && value->HasSlotCode();
}

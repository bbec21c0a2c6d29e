#include "ivalrun/syntax.h"

#include <algorithm>
#include <ostream>
#include <type_traits>
#include <typeinfo>

#include "interpreter/cpp_helper.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopeabstr.h"
#include "interpreter/scopes.h"
#include "ivalrun/classscope.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/errors.h"
#include "ivalrun/nodes.h"
#include "ivalrun/slotcode.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

// The printed form of a root: its own text slice.
void PrintSlice(const std::string& text, int32_t begin, int32_t end, std::ostream& out)
{
    if (begin >= 0 && end >= begin && static_cast<std::size_t>(end) <= text.size())
        out.write(text.data() + begin, end - begin);
}

// A variable standing for a checked result of `type`.
itp::CVariable TypeVariable(uint8_t type, EReturnState ret)
{
    itp::CVariable variable(MakeDefaultValue(type), false);
    variable.SetRet(static_cast<uint8_t>(ret));
    return variable;
}

// Activations of a function body beyond its calls' guards: their count only.
constexpr utl::SDepthLimit kActivations{kCallNesting.what, kCallNesting.maxDepth, 0};

// Releases the node handles of a frame when leaving an execution; the slots
// then share `empty` (no allocation) until their declarations run again.
class [[nodiscard]] CNodeRelease {
public:
    CNodeRelease(itp::CVariable* frame, const std::vector<int32_t>& slots,
                 const itp::CVariable& empty)
        : m_frame(frame), m_slots(slots), m_empty(empty)
    {}
    ~CNodeRelease()
    {
        for (int32_t slot : m_slots) m_frame[slot] = m_empty;
    }
    CNodeRelease(const CNodeRelease&) = delete;
    CNodeRelease& operator=(const CNodeRelease&) = delete;

private:
    itp::CVariable* m_frame;
    const std::vector<int32_t>& m_slots;
    const itp::CVariable& m_empty;
};

}  // namespace

// One activation of a body with slots: its frame taken, counted against
// `limit` (a body runs inside itself only through calls), and the frame's
// node handles released when it ends.
class [[nodiscard]] CBody::CActivation {
public:
    // Inline in every call: the limit is then a constant and the kept
    // frame's test a few loads.
    [[gnu::always_inline]] CActivation(CBody& body, const utl::SDepthLimit& limit)
        : m_frame(body.ActivationFrame()),
          m_guard(
              body.m_active, limit,
              [&body](const std::string& text) { RaiseLimitText(text, body.Begin(), body.End()); }),
          m_release(m_frame.slots.data(), body.m_nodeSlots, body.m_core.GetVoid())
    {}
    CActivation(const CActivation&) = delete;
    CActivation& operator=(const CActivation&) = delete;

    // Gives `run` the frame's slots and numbers.
    void Enter(SRun& run) const
    {
        run.frame = m_frame.slots.data();
        run.numbers = m_frame.numbers.data();
    }

private:
    SFrame& m_frame;
    utl::CDepthGuard m_guard;
    CNodeRelease m_release;
};

namespace {

// Keeps the name oracle out of a check and the diagnostics flag as it was.
class [[nodiscard]] CQuietCheck {
public:
    CQuietCheck(CInterpreterCore& core, itp::CScopeBase& classScope)
        : m_core(core),
          m_classScope(classScope),
          m_oracle(core.GetOracle()),
          m_nonMemberRead(classScope.GetDiagnostics(itp::kDiagnosticNonMemberRead))
    {
        core.SetOracle(nullptr);
    }
    ~CQuietCheck()
    {
        m_core.SetOracle(m_oracle);
        m_classScope.SetDiagnostics(itp::kDiagnosticNonMemberRead, m_nonMemberRead);
    }
    CQuietCheck(const CQuietCheck&) = delete;
    CQuietCheck& operator=(const CQuietCheck&) = delete;

private:
    CInterpreterCore& m_core;
    itp::CScopeBase& m_classScope;
    CItp_PStatePlugin* m_oracle;
    bool m_nonMemberRead;
};

}  // namespace

// ---- check state -------------------------------------------------------------

CCheck::CCheck(itp::CScopeBase* scope_, CInterpreterCore& core_) : scope(scope_), core(core_)
{
    OpenBlock();
}

const SLocal* CCheck::Find(int32_t nameId) const
{
    const auto id = static_cast<std::size_t>(nameId);
    if (id >= m_innermost.size() || m_innermost[id] < 0) return nullptr;
    return &m_locals[static_cast<std::size_t>(m_innermost[id])];
}

const SLocal& CCheck::Declare(int32_t nameId, const std::string& name, uint8_t type, bool isConst,
                              int32_t begin, int32_t end)
{
    const auto id = static_cast<std::size_t>(nameId);
    if (id >= m_innermost.size()) m_innermost.resize(std::max(id + 1, 2 * m_innermost.size()), -1);
    const int32_t shadowed = m_innermost[id];
    if (shadowed >= 0 && static_cast<std::size_t>(shadowed) >= m_blocks.back())
        RaiseError(kRedeclaration, begin, end, name, "");
    m_innermost[id] = static_cast<int32_t>(m_locals.size());
    // Slots of every kind that may hold a tree or a container are released
    // when an execution ends, so nothing lives longer than its variables.
    if (!IsNum(type) && type != kStr) m_nodeSlots.push_back(m_slotCount);
    m_locals.push_back(SLocal{nameId, m_slotCount++, type, isConst, shadowed});
    return m_locals.back();
}

const SLocal& CCheck::DeclareParameter(int32_t nameId, const std::string& name, uint8_t type,
                                       bool isConst, bool isReference, bool unboxed, int32_t begin,
                                       int32_t end)
{
    const int32_t slot = Declare(nameId, name, type, isConst, begin, end).slot;
    SLocal& local = m_locals.back();
    local.shared = isReference;
    local.unboxed = unboxed;
    // A reference keeps the caller's value alive: it is let go when the
    // call ends, whatever its kind (other kinds are released already).
    if (isReference && (IsNum(type) || type == kStr)) m_nodeSlots.push_back(slot);
    return local;
}

void CCheck::CloseBlock()
{
    for (std::size_t i = m_locals.size(); i > m_blocks.back(); --i) {
        const SLocal& local = m_locals[i - 1];
        m_innermost[static_cast<std::size_t>(local.nameId)] = local.shadowed;
    }
    m_locals.resize(m_blocks.back());
    m_blocks.pop_back();
}

void CCheck::MarkPlaced(int32_t slot)
{
    const auto index = static_cast<std::size_t>(slot);
    if (index >= m_placed.size()) m_placed.resize(index + 1, false);
    m_placed[index] = true;
}

void CCheck::MarkSideEffect() { scope->SetDiagnostics(itp::kDiagnosticNonMemberRead, true); }

void MergeSequence(SReturn& sequence, const SReturn& next)
{
    if (sequence.ret == EReturnState::EveryPath || next.ret == EReturnState::None)
        return;  // unreachable, or nothing new
    if (sequence.ret != EReturnState::None && !itp::IsConvertible(next.type, sequence.type))
        RaiseError(kIncompatibleReturns, next.position, next.position, itp::TypeName(sequence.type),
                   itp::TypeName(next.type));
    if (sequence.ret == EReturnState::None)
        sequence = next;
    else
        sequence.ret = next.ret;  // some paths, then every path: every path from here returns
}

SReturn MergeAlternatives(const SReturn& a, const SReturn& b)
{
    if (a.ret == EReturnState::None && b.ret == EReturnState::None) return {};
    if (a.ret != EReturnState::None && b.ret != EReturnState::None &&
        !itp::IsConvertible(b.type, a.type))
        RaiseError(kIncompatibleReturns, b.position, b.position, itp::TypeName(a.type),
                   itp::TypeName(b.type));
    SReturn merged = a.ret != EReturnState::None ? a : b;
    merged.ret = a.ret == EReturnState::EveryPath && b.ret == EReturnState::EveryPath
                     ? EReturnState::EveryPath
                     : EReturnState::SomePaths;
    return merged;
}

// ---- node base -----------------------------------------------------------------

itp::CVariable CNode::CheckTypes(itp::CScopeBase*, int32_t)
{
    RaiseError(kUnknownInterpreterError, m_begin, m_end, "", "", std::string(": inner node"));
}

itp::CVariable CNode::Eval(itp::CScopeBase*)
{
    RaiseError(kUnknownInterpreterError, m_begin, m_end, "", "", std::string(": inner node"));
}

void CNode::Print(int32_t, std::ostream&, SPrintIndent&, int32_t) {}

itp::CExpression* CNode::GetNext() const { return CExpression::GetNext(); }

void CNode::PluginHookA(int32_t argument) { CExpression::PluginHookA(argument); }

int32_t CNode::GetReturn() const { return CExpression::GetReturn(); }

void CNode::SetReturnVariable(itp::CVariable variable) { CExpression::SetReturnVariable(variable); }

itp::CVariable CNode::GetReference(itp::CScopeBase* scope)
{
    return CExpression::GetReference(scope);
}

int32_t CNode::PluginHookC() const { return CExpression::PluginHookC(); }

int32_t CNode::PluginHookD() const { return CExpression::PluginHookD(); }

int32_t CNode::PluginHookE() const { return CExpression::PluginHookE(); }

int32_t CNode::PluginHookF() const { return CExpression::PluginHookF(); }

int32_t CNode::PluginHookG() const { return CExpression::PluginHookG(); }

void CNode::PluginHookH(int32_t argument) { CExpression::PluginHookH(argument); }

int32_t CNode::PluginHookI() const { return CExpression::PluginHookI(); }

int32_t CNode::PluginHookJ() const { return CExpression::PluginHookJ(); }

int32_t CNode::PluginHookK() const { return CExpression::PluginHookK(); }

int32_t CNode::PluginHookL() const { return CExpression::PluginHookL(); }

std::string CNode::PluginHookM() const { return CExpression::PluginHookM(); }

itp::CVariable CNode::Value(SRun& run)
{
    if (IsNum(m_type)) return itp::CVariable(new CNumValue(Num(run)), false);
    if (m_type == kStr) return itp::CVariable(new CStrValue(Str(run)), false);
    if (m_type == kNode) return itp::CVariable(new CNodeValue(NodeOf(run)), false);
    RaiseError(kNotImplemented, m_begin, m_end, "", "", itp::TypeName(m_type));
}

ScriptNode CNode::NodeOf(SRun& run)
{
    const itp::CVariable value = Value(run);
    auto* node = dynamic_cast<CNodeValue*>(value.GetValue());
    if (node == nullptr)
        RaiseError(kCannotConvert, m_begin, m_end, itp::TypeName(value.GetValType()),
                   itp::TypeName(kNode));
    return node->m_node;
}

SNum CNode::Num(SRun& run)
{
    const itp::CVariable value = Value(run);
    switch (m_type) {
    case kBool:
        return MakeBool(value.AsBoolean());
    case kFloat:
    case kDouble:
        return MakeFloating(value.AsDouble(), m_type);
    case kUInt:
    case kULong:
        return MakeInt(value.AsUnsignedInt(), m_type);
    default:
        return MakeInt(value.AsInteger(), m_type);
    }
}

const std::string& CNode::Str(SRun& run)
{
    std::string& buffer = Scratch(run);
    buffer = Value(run).AsString();
    return buffer;
}

void CNode::Run(SRun& run)
{
    if (IsNum(m_type))
        (void)Num(run);
    else if (m_type == kStr)
        (void)Str(run);
    else if (m_type == kNode)
        (void)NodeOf(run);
    else
        (void)Value(run);
}

itp::CVariable* CNode::Ref(SRun&) { RaiseError(kReferenceRequired, m_begin, m_end, "", ""); }

namespace {

// The value kinds of places are final: their exact type is the cheaper
// question than a dynamic_cast (an element is changed in many actions).
template <class T>
T* PlaceOf(CNode& node, SRun& run, uint8_t type)
{
    static_assert(std::is_final_v<T>, "a place's kind has no derived kinds");
    itp::CValueBase* value = node.Ref(run)->GetValue();
    auto* place =
        value->GetType() == type && typeid(*value) == typeid(T) ? static_cast<T*>(value) : nullptr;
    if (place == nullptr)
        RaiseError(kAssignToConst, node.Begin(), node.End(), node.LValueName(), "");
    return place;
}

}  // namespace

CNumValue* CNode::NumPlace(SRun& run) { return PlaceOf<CNumValue>(*this, run, m_type); }
CStrValue* CNode::StrPlace(SRun& run) { return PlaceOf<CStrValue>(*this, run, kStr); }
CNodeValue* CNode::NodePlace(SRun& run) { return PlaceOf<CNodeValue>(*this, run, kNode); }

const std::string& CNode::LValueName() const
{
    static const std::string kNone;
    return kNone;
}

std::string& CNode::NewScratch(SRun& run)
{
    const auto depth = static_cast<std::size_t>(run.depth);
    if (m_scratch.size() <= depth) m_scratch.resize(depth + 1);
    std::unique_ptr<std::string>& buffer = m_scratch[depth];
    if (buffer == nullptr) buffer = std::make_unique<std::string>();
    return *buffer;
}

itp::CVariable BoxAs(CNode& node, SRun& run, uint8_t type)
{
    const uint8_t from = node.GetType();
    if (!itp::IsConvertible(from, type))
        RaiseError(kCannotConvert, node.Begin(), node.End(), itp::TypeName(from),
                   itp::TypeName(type));
    if (IsNum(type)) return itp::CVariable(new CNumValue(Convert(node.Num(run), type)), false);
    if (type == kStr) return itp::CVariable(new CStrValue(node.Str(run)), false);
    if (type == kNode) return itp::CVariable(new CNodeValue(node.NodeOf(run)), false);
    return MakeConvertedCopy(node.Value(run), type, node.Begin());
}

// ---- code text ----------------------------------------------------------------

CBody::CBody(std::shared_ptr<const std::string> text, CInterpreterCore& core)
    : CNode(0, static_cast<int32_t>(text->size())), m_text(std::move(text)), m_core(core)
{
    m_type = kVoid;
}

CBody::~CBody() = default;

itp::CExpression* CBody::GetNext() const { return m_pending.get(); }

void CBody::SetPending(std::unique_ptr<CNode> pending) { m_pending = std::move(pending); }

void CBody::Check(CCheck& check)
{
    SReturn total;
    for (StatementPtr& statement : m_statements)
        MergeSequence(total, statement->CheckStatement(check));
    m_return = total;
}

itp::CVariable CBody::CheckTypes(itp::CScopeBase* scope, int32_t)
{
    CCheck check(scope, m_core);
    m_checked = false;
    m_function = false;
    m_numberArity = -1;
    m_slotCode.reset();
    m_actionCode.reset();
    m_returningCode.reset();
    m_writesCode.reset();
    Check(check);
    m_slotCount = check.SlotCount();
    m_nodeSlots = check.NodeSlots();
    m_soleOutput = nullptr;
    if (m_slotCount == 0 && m_statements.size() == 1) {
        if (auto* statement = dynamic_cast<CExprStatement*>(m_statements.front().get()))
            m_soleOutput = dynamic_cast<COutput*>(&statement->Expression());
    }
    // The code runs as slot code when it compiles. Code that
    // is one expression statement runs as slot code only when it is all
    // numbers, names and calls of number functions (`x = f(x) + 1;`), or
    // one `out <<` of constants, the token's text and calls of str
    // functions (`out << Item();`, whose text the callee leaves in a slot),
    // or a change of a container (`fields.push_back("");`):
    // there the loop beats the tree's nodes, while another `out <<`, a
    // text or a subtree left to the tree does that one statement's work in
    // fewer steps as the tree's statement (measured in benchmarks/README.md).
    // A waiting assignment (`double v; v =`) is a node of its own, which the
    // engine evaluates in the scope after the next node; the statements
    // before it compile as any others, their top-level declarations being
    // members of that scope by the time it runs.
    {
        m_actionCode = CSlotCode::CompileAction(m_statements, m_slotCount);
        const bool oneExpression =
            m_statements.size() == 1 &&
            dynamic_cast<const CExprStatement*>(m_statements.front().get()) != nullptr;
        if (oneExpression && m_actionCode != nullptr && !m_actionCode->OnlyNumbersAndNames(true) &&
            !m_actionCode->OnlyWrites() && !m_actionCode->WritesCalls() &&
            !m_actionCode->CallsWithTexts() && !m_actionCode->ChangesContainers())
            m_actionCode.reset();
        // Code with a `return` or a top-level declaration runs apart, so
        // that the rest runs as before.
        if (m_actionCode != nullptr && m_actionCode->Returns())
            m_returningCode = std::move(m_actionCode);
        else if (m_actionCode != nullptr && m_actionCode->OnlyWrites())
            m_writesCode = std::move(m_actionCode);
    }
    if (TreeBodiesListed() || TreePiecesListed()) ListIfTree(false);
    m_checked = true;
    m_type = m_return.ret != EReturnState::None ? m_return.type : kVoid;
    return TypeVariable(m_type, m_return.ret);
}

itp::CVariable CBody::Eval(itp::CScopeBase* scope)
{
    if (!m_checked || m_function) {
        itp::CScopeBlock block(scope);  // a check must not declare in the running scope
        CheckTypes(&block, 0);
    }
    COutputBatch batch(m_core);
    // One way out for the code with no result, whose void value is then
    // copied in one place (inline).
    if ((m_writesCode != nullptr || m_actionCode != nullptr) && SlotCodeEnabled()) {
        if (m_writesCode != nullptr) {
            m_writesCode->RunWrites(m_core, scope);
        } else if (m_slotCount == 0) {
            m_actionCode->RunAction(m_core, scope);
        } else {
            // Counted as the tree counts a run of code with a frame.
            const utl::CDepthGuard guard(m_active, kCallNesting, [this](const std::string& text) {
                RaiseLimitText(text, Begin(), End());
            });
            m_actionCode->RunAction(m_core, scope);
        }
        batch.End();
        return m_core.GetVoid();
    }
    if (m_returningCode != nullptr && SlotCodeEnabled()) return EvalReturningCode(scope, batch);
    SRun run(scope, &m_core, m_core.GetCallDepth());
    if (m_soleOutput != nullptr) {
        // The commonest action, one `out <<`, is run without the statement
        // around it.
        m_soleOutput->Run(run);
    } else if (m_slotCount == 0) {
        // Code without declarations needs no frame (and runs inside itself
        // only through calls, which the call guard bounds).
        RunStatements(run);
    } else {
        const CActivation activation(*this, kCallNesting);
        activation.Enter(run);
        RunStatements(run);
    }
    batch.End();
    if (!run.result) return m_core.GetVoid();
    // The value of a `return` carries the mark that ends every chain of
    // the grammar it passes on its way to the production that takes it.
    itp::CVariable returned = *run.result;
    returned.SetRet(static_cast<uint8_t>(EReturnState::EveryPath));
    return returned;
}

itp::CVariable CBody::EvalReturningCode(itp::CScopeBase* scope, COutputBatch& batch)
{
    // A handle on the shared void value until a `return` sets it: a
    // variable made empty would allocate a value on every run.
    itp::CVariable returned = m_core.GetVoid();
    bool hasReturned = false;
    if (m_slotCount == 0) {
        hasReturned = m_returningCode->RunReturningAction(m_core, scope, returned);
    } else {
        const utl::CDepthGuard guard(m_active, kCallNesting, [this](const std::string& text) {
            RaiseLimitText(text, Begin(), End());
        });
        hasReturned = m_returningCode->RunReturningAction(m_core, scope, returned);
    }
    batch.End();
    if (!hasReturned) return m_core.GetVoid();
    // Marked as the tree's `return` marks its value (Eval).
    returned.SetRet(static_cast<uint8_t>(EReturnState::EveryPath));
    return returned;
}

void CBody::CheckAsFunction(const std::vector<itp::CExpression*>& paramDecls, uint8_t resultType,
                            itp::CScopeBase* classScope)
{
    // The engine checked the body already, told the name oracle what it
    // uses and read the diagnostics: these checks, during a run, leave both
    // as they were.
    CQuietCheck quiet(m_core, *classScope);
    m_checked = false;
    m_function = false;
    m_numberArity = -1;
    m_slotCode.reset();
    m_actionCode.reset();
    m_returningCode.reset();
    m_writesCode.reset();
    // The first check finds the number parameters whose place the body
    // takes; the second holds the others as numbers. A body that takes
    // every such place, or has none, is checked once.
    const std::vector<bool> boxed(paramDecls.size(), false);
    std::vector<bool> unboxed;
    bool numbers = CheckFunctionOnce(paramDecls, resultType, classScope, boxed, unboxed);
    if (unboxed != boxed) {
        std::vector<bool> again;
        numbers = CheckFunctionOnce(paramDecls, resultType, classScope, unboxed, again);
    }
    m_checked = true;
    m_function = true;
    m_type = m_return.ret != EReturnState::None ? m_return.type : kVoid;
    if (numbers) m_numberArity = static_cast<int32_t>(m_parameters.size());
    // Parameters of a kind that slot code holds: numbers and texts, by
    // value or by reference (a slot that stands for the bound value while
    // the call runs, where the code can reach no other way to it).
    // Parameters of other kinds (containers, nodes, dnodes) live in the
    // frame of values, bound as the tree binds them, a reference sharing the
    // caller's value: code whose number or text references are slots runs
    // without that frame's binding, so the two do not mix.
    m_references = std::any_of(m_parameters.begin(), m_parameters.end(), NumberOrTextReference);
    const bool values =
        std::any_of(m_parameters.begin(), m_parameters.end(),
                    [](const SParameter& parameter) { return IsParameterValue(parameter.type); });
    const bool slots = std::all_of(m_parameters.begin(), m_parameters.end(),
                                   [](const SParameter& parameter) {
                                       return IsNum(parameter.type) || parameter.type == kStr ||
                                              IsParameterValue(parameter.type);
                                   }) &&
                       !(values && m_references);
    if (slots && m_pending == nullptr) {
        std::vector<uint8_t> kinds;
        kinds.reserve(m_parameters.size());
        for (const SParameter& parameter : m_parameters) kinds.push_back(parameter.type);
        m_slotCode = CSlotCode::Compile(m_statements, kinds, m_slotCount, resultType);
        m_referencesViaTree = false;
        if (m_slotCode != nullptr && m_references) KeepReferencesPrivate();
    }
    if (TreeBodiesListed() || TreePiecesListed()) ListIfTree(true, resultType);
}

void CBody::ListIfTree(bool function, uint8_t resultType) const
{
    std::string reason;
    if (function) {
        UnlistTreeBody(*m_text);
        if (m_slotCode != nullptr) {
            m_slotCode->ListTreePieces(*m_text);
            return;
        }
        const bool shared =
            std::any_of(m_parameters.begin(), m_parameters.end(), NumberOrTextReference);
        const bool values = std::any_of(
            m_parameters.begin(), m_parameters.end(),
            [](const SParameter& parameter) { return IsParameterValue(parameter.type); });
        std::vector<uint8_t> kinds;
        for (const SParameter& parameter : m_parameters) kinds.push_back(parameter.type);
        if (m_pending != nullptr) {
            reason = "a pending assignment";
        } else {
            reason = CSlotCode::WhyNotCompiled(m_statements, kinds, m_slotCount, resultType, false);
            if (reason.empty() && shared && values)
                reason = "a number or str reference parameter beside a parameter of another kind";
            else if (reason.empty() && shared)
                reason =
                    m_referencesViaTree
                        ? "a reference parameter and a piece left to the tree that reads a local"
                        : "a reference parameter and a declaration of a value of another kind";
        }
    } else {
        for (const CSlotCode* code :
             {m_actionCode.get(), m_returningCode.get(), m_writesCode.get()})
            if (code != nullptr) {
                code->ListTreePieces(*m_text);
                return;
            }
        reason = CSlotCode::WhyNotCompiled(m_statements, {}, m_slotCount, kVoid, true);
        // It compiles, but as one statement the tree runs in fewer steps.
        if (reason.empty()) reason = "one statement the tree runs in fewer steps";
    }
    ListTreeBody(reason, *m_text);
}

CSlotCode* CBody::EnabledSlotCode() const { return SlotCodeEnabled() ? m_slotCode.get() : nullptr; }

bool CBody::CheckFunctionOnce(const std::vector<itp::CExpression*>& paramDecls, uint8_t resultType,
                              itp::CScopeBase* classScope, const std::vector<bool>& unboxed,
                              std::vector<bool>& unboxable)
{
    // The scope only collects what a check may leave in it; the names the
    // body does not declare resolve from the class scope, as in a call.
    itp::CScopeLocal scope(classScope);
    CCheck check(&scope, m_core);
    check.function = true;
    check.functionResult = resultType;
    m_parameters.clear();
    m_parameters.reserve(paramDecls.size());
    bool numbers = true;
    // A parameter the body never names still takes its slot, under a
    // number no name of the text has.
    auto unused = static_cast<int32_t>(m_nameIds.size());
    for (std::size_t i = 0; i < paramDecls.size(); ++i) {
        auto* decl = static_cast<CParamDecl*>(paramDecls[i]);
        const auto found = m_nameIds.find(decl->GetName());
        const int32_t nameId = found != m_nameIds.end() ? found->second : unused++;
        check.DeclareParameter(nameId, decl->GetName(), decl->GetType(), decl->IsConst(),
                               decl->IsReference(), unboxed[i], decl->Begin(), decl->End());
        m_parameters.push_back(
            {decl->GetType(), decl->IsConst(), decl->IsReference(), unboxed[i], decl->Begin()});
        if (decl->IsReference() || !IsNum(decl->GetType())) numbers = false;
    }
    Check(check);
    m_slotCount = check.SlotCount();
    m_nodeSlots = check.NodeSlots();
    m_soleOutput = nullptr;
    // Parameters are the first slots.
    unboxable.assign(paramDecls.size(), false);
    for (std::size_t i = 0; i < paramDecls.size(); ++i) {
        const SParameter& parameter = m_parameters[i];
        unboxable[i] =
            IsNum(parameter.type) && !parameter.shared && !check.IsPlaced(static_cast<int32_t>(i));
    }
    return numbers;
}

namespace {

// Whether a const reference of kind `type` given a value of kind `from`
// binds a converted copy, as C++ binds it to a temporary, instead of
// sharing the caller's value: a value of its own kind, or one that does not
// convert, is shared as before.
bool TakesConvertedCopy(uint8_t from, uint8_t type)
{
    return from != type && itp::IsConvertible(from, type);
}

// The argument as a variable of its own.
itp::CVariable Boxed(SArgument& argument)
{
    switch (argument.kind) {
    case SArgument::EKind::Number:
        return itp::CVariable(new CNumValue(argument.number), false);
    case SArgument::EKind::Text:
        return itp::CVariable(new CStrValue(argument.text), false);
    default:
        return *argument.variable;
    }
}

// Stores `number` in a parameter's slot: in the value the slot holds alone
// from the last call when it is of that kind, else in a new one. Inline:
// it is most of binding a number.
inline void PlaceNumber(itp::CVariable& slot, SNum number)
{
    itp::CValueBase* value = slot.GetValue();
    if (value->GetRefCount() == 1 && value->GetType() == number.type)
        static_cast<CNumValue*>(value)->m_num = number;
    else
        slot = itp::CVariable(new CNumValue(number), false);
}

itp::CVariable& PlaceText(itp::CVariable& slot)
{
    itp::CValueBase* value = slot.GetValue();
    if (value->GetRefCount() != 1 || value->GetType() != kStr)
        slot = itp::CVariable(new CStrValue(), false);
    return slot;
}

}  // namespace

void CBody::BindFrame(SRun& run, SArguments arguments,
                      const std::vector<itp::CExpression*>& paramDecls)
{
    if (arguments.size() < m_parameters.size()) {
        // Defaults may name the parameters before them: they are bound as
        // a call binds them into a scope, then taken into the slots.
        std::vector<itp::CVariable> values;
        values.reserve(arguments.size());
        for (SArgument& argument : arguments) values.push_back(Boxed(argument));
        itp::CScopeLocal local(&m_core.GetClassScope());
        BindParameters(&local, paramDecls, values);
        for (std::size_t i = 0; i < paramDecls.size(); ++i) {
            const itp::CVariable& bound =
                *local.LookupRef(static_cast<CParamDecl*>(paramDecls[i])->GetName());
            if (m_parameters[i].unboxed) {
                run.numbers[i] =
                    ConvertedNumber(bound, m_parameters[i].type, m_parameters[i].position);
                continue;
            }
            itp::CVariable& slot = run.frame[i];
            slot = bound;
            if (m_parameters[i].shared) continue;
            slot.SetIsMember(true);
            slot.SetConst(m_parameters[i].isConst);
        }
        return;
    }
    if (arguments.size() > m_parameters.size())
        RaiseError(kWrongArgumentCount, 0, 0, "", "", std::to_string(arguments.size()));
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        const SParameter& parameter = m_parameters[i];
        SArgument& argument = arguments[i];
        itp::CVariable& slot = run.frame[i];
        const uint8_t type = parameter.type;
        if (parameter.unboxed) {
            run.numbers[i] = argument.kind == SArgument::EKind::Number
                                 ? Convert(argument.number, type)
                                 : ConvertedNumber(Boxed(argument), type, parameter.position);
            continue;
        }
        if (parameter.shared) {
            BindVariable(slot, argument, parameter);
            continue;
        }
        if (IsNum(type) && argument.kind == SArgument::EKind::Number) {
            PlaceNumber(slot, Convert(argument.number, type));
        } else if (IsNum(type) && argument.kind == SArgument::EKind::Variable) {
            PlaceNumber(slot, ConvertedNumber(*argument.variable, type, parameter.position));
        } else if (type == kStr && argument.kind == SArgument::EKind::Text) {
            static_cast<CStrValue*>(PlaceText(slot).GetValue())->m_text.assign(argument.text);
        } else if (auto* source = type == kStr && argument.kind == SArgument::EKind::Variable
                                      ? dynamic_cast<CStrValue*>(argument.variable->GetValue())
                                      : nullptr) {
            // The argument holds its value, so a slot value held alone is
            // never the source, and a dropped one leaves the source alive.
            static_cast<CStrValue*>(PlaceText(slot).GetValue())->m_text.assign(source->m_text);
        } else {
            BindVariable(slot, argument, parameter);
            continue;
        }
        slot.SetIsMember(true);
        slot.SetConst(parameter.isConst);
    }
}

void CBody::BindVariable(itp::CVariable& slot, SArgument& argument, const SParameter& parameter)
{
    if (parameter.shared) {
        slot = Boxed(argument);  // shares the caller's value, and its flags
        if (parameter.isConst && TakesConvertedCopy(slot.GetValType(), parameter.type))
            slot = MakeConvertedCopy(slot, parameter.type, parameter.position);
        slot.SetIsMember(true);
        if (parameter.isConst) slot.SetConst(true);
        return;
    }
    slot = MakeConvertedCopy(Boxed(argument), parameter.type, parameter.position);
    slot.SetIsMember(true);
    slot.SetConst(parameter.isConst);
}

void CBody::RunFunction(SRun& run, SArguments arguments,
                        const std::vector<itp::CExpression*>& paramDecls)
{
    COutputBatch batch(m_core);
    CSlotCode* code = SlotCode();
    if (code != nullptr && m_references) {
        if (RunReferencesAsSlots(run, *code, arguments)) {
            batch.End();
            return;
        }
        code = nullptr;  // bound as the tree binds them
    }
    if (code != nullptr && arguments.size() == m_parameters.size() &&
        (!code->TakesTexts() || TextArguments(arguments))) {
        // Each argument read as its parameter's number, as BindFrame reads
        // it, or as its text; on the stack for the usual few parameters.
        constexpr std::size_t kOnStack = 8;
        const std::size_t count = arguments.size();
        SNum numbersOnStack[kOnStack];
        const std::string* textsOnStack[kOnStack];
        std::vector<SNum> numbersOnHeap(count > kOnStack ? count : 0);
        std::vector<const std::string*> textsOnHeap(count > kOnStack ? count : 0);
        SNum* numbers = count > kOnStack ? numbersOnHeap.data() : numbersOnStack;
        const std::string** texts = count > kOnStack ? textsOnHeap.data() : textsOnStack;
        // The parameters of other kinds bound as BindFrame binds them, in
        // the order of all the arguments, for the code's frame of values.
        std::vector<itp::CVariable> values(code->TakesValues() ? count : 0);
        for (std::size_t i = 0; i < count; ++i) {
            SArgument& argument = arguments[i];
            const SParameter& parameter = m_parameters[i];
            if (IsParameterValue(parameter.type)) {
                numbers[i] = MakeInt(0, kInt);
                BindVariable(values[i], argument, parameter);
                continue;
            }
            if (parameter.type == kStr) {
                numbers[i] = MakeInt(0, kInt);
                texts[i] = argument.kind == SArgument::EKind::Text
                               ? &argument.text
                               : &static_cast<CStrValue*>(argument.variable->GetValue())->m_text;
                continue;
            }
            numbers[i] = argument.kind == SArgument::EKind::Number
                             ? Convert(argument.number, parameter.type)
                             : ConvertedNumber(Boxed(argument), parameter.type, parameter.position);
        }
        if (code->TakesValues()) {
            std::string* result = run.resultType == kStr ? run.text : nullptr;
            run.number = code->RunWithValues(m_core, numbers, code->TakesTexts() ? texts : nullptr,
                                             values.data(), result);
            run.direct = IsNum(run.resultType) || (run.resultType == kStr && run.text != nullptr);
        } else {
            RunSlotCode(run, *code, numbers, code->TakesTexts() ? texts : nullptr);
        }
    } else if (m_slotCount == 0) {
        // No parameters and no declarations: no frame.
        if (!arguments.empty())
            RaiseError(kWrongArgumentCount, 0, 0, "", "", std::to_string(arguments.size()));
        RunStatements(run);
    } else {
        // The call's guard has just made sure of the stack: this one counts.
        const CActivation activation(*this, kActivations);
        activation.Enter(run);
        BindFrame(run, arguments, paramDecls);
        RunStatements(run);
    }
    batch.End();
}

void CBody::RunNumbers(SRun& run, const SNum* numbers)
{
    // A call runs inside the evaluation of its caller's code, whose batch
    // writes the output when it ends: the body opens none of its own.
    if (CSlotCode* code = SlotCode()) {
        RunSlotCode(run, *code, numbers);
    } else if (m_slotCount == 0) {
        RunStatements(run);
    } else {
        const CActivation activation(*this, kActivations);
        activation.Enter(run);
        itp::CVariable* slot = run.frame;
        SNum* held = run.numbers;
        const SNum* next = numbers;
        for (const SParameter& parameter : m_parameters) {
            const SNum number = Convert(*next++, parameter.type);
            if (parameter.unboxed) {
                *held++ = number;
                ++slot;
                continue;
            }
            ++held;
            // A number the slot holds alone from the last call is reused,
            // flags and all (binding always leaves a parameter's flags set).
            itp::CValueBase* value = slot->GetValue();
            if (value->GetRefCount() == 1 && value->GetType() == number.type) {
                static_cast<CNumValue*>(value)->m_num = number;
            } else {
                *slot = itp::CVariable(new CNumValue(number), false);
                slot->SetIsMember(true);
                slot->SetConst(parameter.isConst);
            }
            ++slot;
        }
        RunStatements(run);
    }
}

void CBody::KeepReferencesPrivate()
{
    // A call, a name of the scope chain or xState could read or change the
    // bound value while the slot holds a copy of it: the slots go out to
    // the bound values before each such operation and are read back after
    // it (code whose declarations make values of other kinds stays a tree).
    if (!m_slotCode->KeepsToItsFrame() && !m_slotCode->BracketReferences()) {
        m_slotCode.reset();
        return;
    }
    // A piece left to the tree that reads the reference (or another local)
    // takes it over and gives it back at each run, which costs more than the
    // tree reading the bound value itself (a loop over a text's characters
    // ran 6 % slower compiled).
    if (m_slotCode->SpillsLocals()) {
        m_referencesViaTree = true;
        m_slotCode.reset();
        return;
    }
    if (std::any_of(m_parameters.begin(), m_parameters.end(), [](const SParameter& parameter) {
            return parameter.shared && !parameter.isConst;
        }))
        m_slotCode->MarkWritesBack();
}

bool CBody::RunReferencesAsSlots(SRun& run, CSlotCode& code, SArguments arguments)
{
    constexpr std::size_t kOnStack = 8;
    const std::size_t count = arguments.size();
    if (count != m_parameters.size() || count > kOnStack) return false;
    SNum numbers[kOnStack];
    const std::string* texts[kOnStack] = {};
    itp::CValueBase* places[kOnStack] = {};
    itp::CValueBase* bound[kOnStack] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const SParameter& parameter = m_parameters[i];
        SArgument& argument = arguments[i];
        numbers[i] = MakeInt(0, kInt);
        if (!parameter.shared || argument.kind != SArgument::EKind::Variable) {
            // A value (a reference bound to a temporary shares a value of
            // its own, of the argument's kind): read as RunFunction reads it.
            if (parameter.type == kStr) {
                if (argument.kind == SArgument::EKind::Text) {
                    texts[i] = &argument.text;
                } else if (auto* text =
                               argument.kind == SArgument::EKind::Variable
                                   ? dynamic_cast<CStrValue*>(argument.variable->GetValue())
                                   : nullptr) {
                    texts[i] = &text->m_text;
                } else {
                    return false;
                }
            } else if (argument.kind == SArgument::EKind::Number &&
                       (!parameter.shared || argument.number.type == parameter.type)) {
                numbers[i] = Convert(argument.number, parameter.type);
            } else if (argument.kind == SArgument::EKind::Variable) {
                numbers[i] =
                    ConvertedNumber(*argument.variable, parameter.type, parameter.position);
            } else {
                return false;
            }
            continue;
        }
        // The caller's variable: its value, of the parameter's own kind.
        if (!parameter.isConst && argument.variable->GetIsConst()) return false;
        itp::CValueBase* value = argument.variable->GetValue();
        if (parameter.type == kStr) {
            auto* text = dynamic_cast<CStrValue*>(value);
            if (text == nullptr) return false;
            texts[i] = &text->m_text;
        } else {
            if (value->GetType() != parameter.type || typeid(*value) != typeid(CNumValue))
                return false;
            numbers[i] = static_cast<CNumValue*>(value)->m_num;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (bound[j] == value) return false;
        bound[i] = value;
        if (!parameter.isConst) places[i] = value;
    }
    std::string* result = run.resultType == kStr ? run.text : nullptr;
    CSlotCode::SReferences references;
    references.places = places;
    references.bound = bound;
    run.number = code.RunWithReferences(m_core, numbers, code.TakesTexts() ? texts : nullptr,
                                        result, references);
    run.direct = IsNum(run.resultType) || (run.resultType == kStr && run.text != nullptr);
    return true;
}

bool CBody::TextArguments(SArguments arguments) const
{
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        if (m_parameters[i].type != kStr || arguments[i].kind == SArgument::EKind::Text) continue;
        // Another kind converts as BindFrame converts it.
        if (arguments[i].kind != SArgument::EKind::Variable ||
            dynamic_cast<CStrValue*>(arguments[i].variable->GetValue()) == nullptr)
            return false;
    }
    return true;
}

void CBody::RunSlotCode(SRun& run, CSlotCode& code, const SNum* numbers,
                        const std::string* const* texts)
{
    // A number or text result goes straight to the caller's place, as a
    // `return` of the tree's hands it back.
    std::string* result = run.resultType == kStr ? run.text : nullptr;
    run.number = texts != nullptr ? code.RunWithTexts(m_core, numbers, texts, result)
                                  : code.Run(m_core, numbers, result);
    run.direct = IsNum(run.resultType) || (run.resultType == kStr && run.text != nullptr);
}

CBody::SFrame& CBody::NewActivationFrame()
{
    const auto index = static_cast<std::size_t>(m_active);
    if (m_frames.size() <= index) m_frames.push_back(std::make_unique<SFrame>());
    SFrame& frame = *m_frames[index];
    if (frame.size < m_slotCount) {
        const auto size = static_cast<std::size_t>(m_slotCount);
        frame.slots.resize(size);
        frame.numbers.resize(size, MakeInt(0, kInt));
        frame.size = m_slotCount;
    }
    return frame;
}

void CBody::RunStatements(SRun& run)
{
    for (StatementPtr& statement : m_statements)
        if (statement->Exec(run) == EFlow::Return) break;
}

void CBody::Print(int32_t, std::ostream& out, SPrintIndent&, int32_t)
{
    PrintSlice(*m_text, 0, static_cast<int32_t>(m_text->size()), out);
}

// ---- one expression ------------------------------------------------------------

namespace {

// The value of an expression's compiled form (CSlotCode::CompileExpression)
// run in `scope`.
itp::CVariable RunValueCode(CSlotCode& code, CInterpreterCore& core, itp::CScopeBase* scope)
{
    // A handle on the shared void value until the code sets it, as an
    // action's returning code starts.
    itp::CVariable value = core.GetVoid();
    (void)code.RunReturningAction(core, scope, value);
    return value;
}

}  // namespace

CExprRoot::CExprRoot(std::shared_ptr<const std::string> text, NodePtr expression,
                     CInterpreterCore& core)
    : CNode(expression->Begin(), expression->End()),
      m_text(std::move(text)),
      m_expression(std::move(expression)),
      m_core(core)
{}

CExprRoot::~CExprRoot() = default;

void CExprRoot::Check(CCheck& check)
{
    m_expression->Check(check);
    m_type = m_expression->GetType();
}

itp::CVariable CExprRoot::CheckTypes(itp::CScopeBase* scope, int32_t)
{
    CCheck check(scope, m_core);
    check.condition = true;
    m_code.reset();
    Check(check);
    // Compiled once per check, where the project's compilation checks it,
    // so that a run only runs it.
    std::string reason;
    m_code = CSlotCode::CompileExpression(*m_expression, m_type, &reason);
    if (m_code == nullptr && TreeBodiesListed())
        ListTreeBody(reason, std::string(*m_text, static_cast<std::size_t>(m_begin),
                                         static_cast<std::size_t>(m_end - m_begin)));
    if (m_code != nullptr && TreePiecesListed()) m_code->ListTreePieces(*m_text);
    m_checked = true;
    return TypeVariable(m_type, EReturnState::None);
}

itp::CVariable CExprRoot::Eval(itp::CScopeBase* scope)
{
    if (!m_checked) CheckTypes(scope, 0);
    COutputBatch batch(m_core);
    if (m_code != nullptr && SlotCodeEnabled()) {
        itp::CVariable value = RunValueCode(*m_code, m_core, scope);
        batch.End();
        return value;
    }
    SRun run(scope, &m_core, m_core.GetCallDepth());
    if (m_type == kVoid) {
        m_expression->Run(run);
        batch.End();
        return m_core.GetVoid();
    }
    itp::CVariable value = m_expression->Value(run);
    batch.End();
    return value;
}

itp::CVariable* CExprRoot::Reference(itp::CScopeBase* scope)
{
    if (!m_checked) CheckTypes(scope, 0);
    if (!m_expression->IsLValue()) return nullptr;
    COutputBatch batch(m_core);
    SRun run(scope, &m_core, m_core.GetCallDepth());
    itp::CVariable* reference = m_expression->Ref(run);
    batch.End();
    return reference;
}

void CExprRoot::Print(int32_t, std::ostream& out, SPrintIndent&, int32_t)
{
    PrintSlice(*m_text, m_begin, m_end, out);
}

// ---- parameter declarations ----------------------------------------------------

CParamDecl::CParamDecl(std::shared_ptr<const std::string> text, int32_t begin, int32_t end,
                       uint8_t type, bool isConst, bool isReference, std::string name,
                       int32_t nameBegin, NodePtr defaultValue, CInterpreterCore& core)
    : CNode(begin, end),
      m_text(std::move(text)),
      m_isConst(isConst),
      m_isReference(isReference),
      m_name(std::move(name)),
      m_nameBegin(nameBegin),
      m_default(std::move(defaultValue)),
      m_core(core)
{
    m_type = type;
}

CParamDecl::~CParamDecl() = default;

void CParamDecl::Check(CCheck& check)
{
    if (IsTable(m_type)) RaiseError(kTableAsParameter, m_begin, m_end, "", "");
    if (m_default == nullptr) return;
    m_default->Check(check);
    if (!itp::IsConvertible(m_default->GetType(), m_type))
        RaiseError(kCannotConvert, m_default->Begin(), m_default->End(),
                   itp::TypeName(m_default->GetType()), itp::TypeName(m_type));
}

itp::CVariable CParamDecl::CheckTypes(itp::CScopeBase* scope, int32_t)
{
    CCheck check(scope, m_core);
    Check(check);
    // Compiled where the project's compilation checks the declaration.
    if (m_default != nullptr && !m_defaultCompiled) CompileDefault();
    itp::CVariable variable(MakeDefaultValue(m_type), m_isConst);
    variable.SetIsMember(true);
    try {
        scope->AddMember(m_name, variable);
    } catch (itp::CICppError& error) {
        error.SetStartPos(m_nameBegin);
        error.SetEndPos(m_nameBegin + static_cast<int32_t>(m_name.size()));
        throw;
    }
    return variable;
}

void CParamDecl::CompileDefault()
{
    // Once, checked: a default that names nothing has the same kinds and
    // value in every scope it is bound in.
    m_defaultCompiled = true;
    std::string reason;
    m_defaultCode = CSlotCode::CompileExpression(*m_default, m_type, &reason);
    if (m_defaultCode != nullptr && !m_defaultCode->NamesNothing()) {
        reason = "a default that reads the scope it is bound in";
        m_defaultCode.reset();
    }
    if (m_defaultCode == nullptr && TreeBodiesListed())
        ListTreeBody(reason,
                     std::string(*m_text, static_cast<std::size_t>(m_default->Begin()),
                                 static_cast<std::size_t>(m_default->End() - m_default->Begin())));
}

itp::CVariable CParamDecl::Eval(itp::CScopeBase* scope)
{
    if (m_default == nullptr) return itp::CVariable(MakeDefaultValue(m_type), m_isConst);
    // A compiled default names nothing, so its check in this scope would be
    // the first one's.
    if (m_defaultCode == nullptr || !SlotCodeEnabled()) {
        CCheck check(scope, m_core);
        Check(check);
        if (!m_defaultCompiled) CompileDefault();
    }
    if (m_defaultCode != nullptr && SlotCodeEnabled()) {
        COutputBatch batch(m_core);
        itp::CVariable value = RunValueCode(*m_defaultCode, m_core, scope);
        batch.End();
        return value;
    }
    COutputBatch batch(m_core);
    SRun run(scope, &m_core, m_core.GetCallDepth());
    itp::CVariable value = BoxAs(*m_default, run, m_type);
    batch.End();
    return value;
}

void CParamDecl::Bind(itp::CScopeBase* scope, const itp::CVariable* value)
{
    itp::CVariable bound;
    if (value == nullptr) {
        if (m_default == nullptr)
            RaiseError(kTooFewParameters, m_begin, m_end, "", "", std::string(" : ") + m_name);
        bound = Eval(scope);
    } else if (m_isReference && !(m_isConst && TakesConvertedCopy(value->GetValType(), m_type))) {
        bound = *value;  // shares the caller's value
    } else {
        bound = MakeConvertedCopy(*value, m_type, m_begin);
    }
    bound.SetIsMember(true);
    if (m_isConst) bound.SetConst(true);
    scope->AddMember(m_name, bound);
}

void CParamDecl::Print(int32_t, std::ostream& out, SPrintIndent&, int32_t)
{
    PrintSlice(*m_text, m_begin, m_end, out);
}

void BindParameters(itp::CScopeBase* scope, const std::vector<itp::CExpression*>& decls,
                    const std::vector<itp::CVariable>& values)
{
    if (values.size() > decls.size())
        RaiseError(kWrongArgumentCount, 0, 0, "", "", std::to_string(values.size()));
    for (std::size_t i = 0; i < decls.size(); ++i)
        static_cast<CParamDecl*>(decls[i])->Bind(scope, i < values.size() ? &values[i] : nullptr);
}

}  // namespace ival

// The script syntax tree: the node kinds the parser builds, each of which
// type-checks itself and evaluates itself.
//
// Parse, check and run a script (the pipeline starts here):
//   1. parser.h turns a text into a tree of `CNode`s; the roots the engine
//      receives are `CBody` (statements), `CExprRoot` (one expression) and
//      `CParamDecl` (one parameter declaration).
//   2. A root's `CheckTypes` walks the tree once with a `CCheck`: it gives
//      every node its static type code, resolves every name (a frame slot
//      for a declaration of the same text, else a name of the scope chain
//      looked up at run time), computes the return state, and raises the
//      type errors. Top-level declarations also become members of the scope
//      the engine passes, so that later actions of a production see them.
//      A script function's body is checked once more on its first call
//      (`CBody::CheckAsFunction`): its parameters are the frame's first
//      slots and its declarations are members of no scope, so a call binds
//      its arguments into a frame and makes no scope of named members.
//   3. A root's `Eval` runs the tree in a `SRun`. Numbers travel as `SNum`
//      and texts as references into values or reusable per-node buffers, so
//      evaluating scalar expressions allocates nothing; only a value that
//      leaves the tree (a result, an argument) is boxed into a new value.
//      Nodes travel as `ScriptNode` handles (`NodeOf`), which share the
//      tree and allocate nothing either.
//   4. A script function's body, once checked as a function, is also
//      compiled into slot code (slotcode.h) when every construct in it
//      compiles; its calls then run that one array of operations, and the
//      tree stays the reference form the tests compare it against.
// Invariants: a tree is checked before it runs (a root checks itself on
// demand in a throw-away block scope otherwise); types never change at run
// time for slots; `node` values in slots are dropped when their execution
// ends, so a tree lives no longer than the variables that hold it; a
// syntax node's scratch buffers are indexed by script-call depth, so a
// recursive call never overwrites a buffer still in use.
// Ownership: a root owns its whole tree; values and scopes are borrowed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "interpreter/expression.h"
#include "interpreter/variable.h"
#include "ivalrun/nodemethods.h"
#include "ivalrun/number.h"

namespace itp {
class CScopeBase;
}

namespace ival {

class CInterpreterCore;
class CNodeValue;
class CNumValue;
class COutput;
class COutputBatch;
class CSlotCode;
class CStrValue;

// How a statement ends.
enum class EFlow : uint8_t {
    Normal,    // go on with the next statement
    Break,     // leave the innermost loop
    Continue,  // next pass of the innermost loop
    Return,    // leave the code; the result is in SRun::result
};

// One execution of a code text.
struct SRun {
    // Made at every evaluation and call: only what every run reads is set
    // (the result's storage is left as it is until a `return` fills it).
    SRun(itp::CScopeBase* scope_, CInterpreterCore* core_, int depth_)
        : scope(scope_), core(core_), depth(depth_)
    {}

    itp::CScopeBase* scope;                // the scope the engine gave; members go here
    itp::CVariable* frame = nullptr;       // this execution's slots
    std::optional<itp::CVariable> result;  // set by `return e;`
    CInterpreterCore* core;
    int depth;  // script-call depth: selects scratch buffers
    // A script function's body hands a number or text of its result kind
    // back here instead of boxing it into `result` (see CBody::RunFunction):
    // `direct` tells that it did.
    SNum number{};
    std::string* text = nullptr;  // where the text goes; set for every function run
    uint8_t resultType = 0;       // the function's declared result type
    bool direct = false;
    // The frame's numbers held as numbers: the parameters of a script
    // function that are numbers passed by value and whose place nothing
    // takes (see CCheck::MarkPlaced), indexed by slot; null outside calls.
    SNum* numbers = nullptr;
};

// One argument of a script-function call as the call evaluated it: a
// number or a text already read for a by-value parameter of that kind, else
// a variable (the argument itself for a reference or an lvalue, which is
// then read when it is bound, or a new value).
struct SArgument {
    enum class EKind : uint8_t { Number, Text, Variable };
    EKind kind = EKind::Variable;
    SNum number{};
    std::string text;
    std::optional<itp::CVariable> variable;
};

// The arguments of one call, as the caller holds them (a list the call node
// keeps for its next call, or an array on the caller's stack): a call
// passes them on without copying or allocating a list.
struct SArguments {
    SArgument* data = nullptr;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    SArgument& operator[](std::size_t i) const { return data[i]; }
    SArgument* begin() const { return data; }
    SArgument* end() const { return data + count; }
};

// A name declared in the checked text.
struct SLocal {
    int32_t nameId;  // the name's number in its code text (see CCheck)
    int32_t slot;    // index into the frame
    uint8_t type;    // type code
    bool isConst;
    int32_t shadowed;  // the local of the same name it hides (an index of the check's list), or -1
    // A reference parameter: the slot shares the caller's value, which may
    // be of another kind than `type` (a const reference takes any
    // convertible value), so it is read as a variable of the scope chain is.
    bool shared = false;
    // A number parameter held as a number in the frame (SRun::numbers):
    // binding it is a store and reading it a load, no value behind a handle.
    bool unboxed = false;
};

// Whether checked code returns a value; the byte the engine reads from the
// checked result's return flag.
enum class EReturnState : uint8_t {
    None = 0,       // no path returns a value
    SomePaths = 1,  // some paths return a value, others end without one
    EveryPath = 2,  // every path returns a value
};

// The return state of checked code; `type` is the type of the returned values.
struct SReturn {
    EReturnState ret = EReturnState::None;
    uint8_t type = 0;
    int32_t position = 0;  // of the first return with a value
};

// The state of one type check.
class CCheck {
public:
    CCheck(itp::CScopeBase* scope, CInterpreterCore& core);

    // Names are known by their number: the parser numbers the distinct names
    // of one code text from 0 in order of first appearance, and one check only
    // ever sees the nodes of one text.
    // The innermost declaration of the name numbered `nameId`, or null.
    const SLocal* Find(int32_t nameId) const;
    // Declares `name` in the innermost block; error 45 when that block has it.
    const SLocal& Declare(int32_t nameId, const std::string& name, uint8_t type, bool isConst,
                          int32_t begin, int32_t end);
    // Declares a parameter of a script function as the next slot; a
    // reference parameter's slot is released when the call ends.
    // `unboxed`: the parameter is held as a number (SLocal::unboxed).
    const SLocal& DeclareParameter(int32_t nameId, const std::string& name, uint8_t type,
                                   bool isConst, bool isReference, bool unboxed, int32_t begin,
                                   int32_t end);
    // Notes that the code takes the place of the slot `slot` (assigns it,
    // steps it, passes it by reference): a number parameter whose place is
    // taken stays a value behind a handle.
    void MarkPlaced(int32_t slot);
    bool IsPlaced(int32_t slot) const
    {
        return static_cast<std::size_t>(slot) < m_placed.size() &&
               m_placed[static_cast<std::size_t>(slot)];
    }
    void OpenBlock() { m_blocks.push_back(m_locals.size()); }
    void CloseBlock();
    bool IsTopLevel() const { return m_blocks.size() == 1; }
    // Marks the checked code as not usable in a look-ahead.
    void MarkSideEffect();
    // The number of slots the text needs.
    int32_t SlotCount() const { return m_slotCount; }
    // The slots released when an execution ends (every kind but numbers and str).
    const std::vector<int32_t>& NodeSlots() const { return m_nodeSlots; }

    itp::CScopeBase* const scope;  // names not declared in the text are looked up here
    CInterpreterCore& core;
    int loopDepth = 0;  // loops around the statement being checked
    // The text is one expression (a condition): a production called in it
    // runs as a look-ahead; in statements it runs as a sub-parser on a text.
    bool condition = false;
    // The text is a script function's body, checked with its parameters
    // as slots: its top-level declarations are no members of a scope (no
    // one outside the call sees them), and `return` hands a number or text
    // of the declared result kind back directly.
    bool function = false;
    uint8_t functionResult = 0;  // the declared result type, when `function`

private:
    std::vector<SLocal> m_locals;       // declarations in scope, innermost last
    std::vector<std::size_t> m_blocks;  // size of m_locals where each open block began
    // The innermost declaration of each name in scope (an index of m_locals),
    // or -1, indexed by the name's number: declaring and resolving a name costs
    // the same in any block size, and a long run of declarations walks this
    // array in order instead of jumping around a hash table far larger than
    // the caches.
    std::vector<int32_t> m_innermost;
    int32_t m_slotCount = 0;           // slots the text needs
    std::vector<int32_t> m_nodeSlots;  // slots of kinds other than numbers and str
    std::vector<bool> m_placed;        // by slot: see MarkPlaced
};

// Nodes at least this tall check the stack left before they recurse, so a
// walk through a tall tree meets a check at least every this many levels
// while small trees, the common case, cost one comparison per node.
inline constexpr int32_t kStackCheckHeight = 32;

// The node kinds that the checks and the slot compiler tell apart (see
// `NodeCast`); every other kind answers `Other`.
enum class ENodeShape : uint8_t {
    Other,
    Literal,
    Name,
    Binary,
    Unary,
    IncDec,
    Assign,
    Conditional,
    Output,
    Call,
    MethodCall,
    FormatNew,
    Subscript,
};

// Base of every node: the engine's tree interface plus the evaluator's.
class CNode : public itp::CExpression {
public:
    CNode(int32_t begin, int32_t end) : m_begin(begin), m_end(end) {}

    // The node's kind among those of `ENodeShape`.
    virtual ENodeShape Shape() const { return ENodeShape::Other; }

    uint8_t GetType() const override { return m_type; }
    // Inner nodes are never handed to the engine; only roots answer these.
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t flag) override;
    itp::CVariable Eval(itp::CScopeBase* scope) override;
    void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) override;
    // The engine's defaults of the other operations, reached through this
    // library: the node kinds' virtual tables then point here, and the loader
    // looks each default up by name once, not once per node kind.
    itp::CExpression* GetNext() const override;
    void PluginHookA(int32_t argument) override;
    int32_t GetReturn() const override;
    void SetReturnVariable(itp::CVariable variable) override;
    itp::CVariable GetReference(itp::CScopeBase* scope) override;
    int32_t PluginHookC() const override;
    int32_t PluginHookD() const override;
    int32_t PluginHookE() const override;
    int32_t PluginHookF() const override;
    int32_t PluginHookG() const override;
    void PluginHookH(int32_t argument) override;
    int32_t PluginHookI() const override;
    int32_t PluginHookJ() const override;
    int32_t PluginHookK() const override;
    int32_t PluginHookL() const override;
    std::string PluginHookM() const override;

    // Gives the node its static type; resolves names.
    virtual void Check(CCheck& check) = 0;
    // Appends the node's compact one-line form, "(+ 1 (* 2 3))" (see dump.h).
    virtual void Dump(std::string& out) const = 0;
    // The value as a variable (boxed when it is a number or text).
    virtual itp::CVariable Value(SRun& run);
    // The value of a node of numeric type.
    virtual SNum Num(SRun& run);
    // The value of a node of type str; valid until the node runs again.
    virtual const std::string& Str(SRun& run);
    // The same value where a copy is not needed: valid until the node runs
    // again or the parse moves on (it may point into the input).
    virtual std::string_view View(SRun& run) { return Str(run); }
    // Evaluates the node for its effect only: no result is boxed.
    virtual void Run(SRun& run);
    // The value of a node of type node: a handle of its own.
    virtual ScriptNode NodeOf(SRun& run);
    // The stored variable an lvalue names; error 77 for other nodes.
    virtual itp::CVariable* Ref(SRun& run);
    // The stored number, text or node of an lvalue of that type, for changes
    // in place; error 21 when the stored value is of another kind.
    virtual CNumValue* NumPlace(SRun& run);
    virtual CStrValue* StrPlace(SRun& run);
    virtual CNodeValue* NodePlace(SRun& run);
    // Lvalue nodes: whether the node names a stored variable, and its name.
    virtual bool IsLValue() const { return false; }
    virtual bool IsConstLValue() const { return false; }
    virtual const std::string& LValueName() const;
    // Whether the lvalue is a variable of the checked text itself.
    virtual bool IsLocalLValue() const { return false; }

    int32_t Begin() const { return m_begin; }
    int32_t End() const { return m_end; }
    // Levels of nodes from this one down to its deepest leaf (bounded by the parser).
    int32_t Height() const { return m_height; }
    void SetHeight(int32_t height) { m_height = height; }

protected:
    // The per-call-depth text buffer of this node; inline for a buffer made
    // by an earlier run at that depth.
    std::string& Scratch(SRun& run)
    {
        const auto depth = static_cast<std::size_t>(run.depth);
        if (depth < m_scratch.size() && m_scratch[depth] != nullptr) return *m_scratch[depth];
        return NewScratch(run);
    }
    // Scratch when the buffer is to be made.
    std::string& NewScratch(SRun& run);
    // Raises the expression limit error when a tall node finds the thread's
    // stack running low; called first by every node kind that recurses.
    void GuardStack() const
    {
        if (m_height >= kStackCheckHeight) RaiseIfStackLow();
    }
    void RaiseIfStackLow() const;
    // Checks `child` one syntax level deeper.
    static void CheckChild(CNode& child, CCheck& check) { child.Check(check); }

    int32_t m_begin;       // byte offset of the node's first byte in the text
    int32_t m_end;         // byte offset after its last byte
    uint8_t m_type = 0;    // static type code, set by Check
    int32_t m_height = 1;  // tree height below and including this node

private:
    // Text buffers by call depth, each of its own, so that a deeper call
    // making the list longer never moves a buffer a shallower one is using.
    std::vector<std::unique_ptr<std::string>> m_scratch;
};

// `dynamic_cast<T*>(node)` for a node kind that has a shape of its own (the
// kinds are final): one virtual call where the cast searches the class
// graph, and the checks and the slot compiler ask it of every node of every
// code block a project compiles.
template <class T, class N>
T* NodeCast(N* node)
{
    static_assert(std::is_base_of_v<CNode, std::remove_const_t<N>>);
    static_assert(std::remove_const_t<T>::kShape != ENodeShape::Other);
    return node != nullptr && node->Shape() == std::remove_const_t<T>::kShape
               ? static_cast<T*>(node)
               : nullptr;
}

using NodePtr = std::unique_ptr<CNode>;

// Statements.
class CStatement : public CNode {
public:
    using CNode::CNode;
    void Check(CCheck& check) final { (void)CheckStatement(check); }
    virtual SReturn CheckStatement(CCheck& check) = 0;
    virtual EFlow Exec(SRun& run) = 0;
};

using StatementPtr = std::unique_ptr<CStatement>;

// Merges the return state of `next` into `sequence` (statements in order).
void MergeSequence(SReturn& sequence, const SReturn& next);
// Merges alternatives (both branches of an if).
SReturn MergeAlternatives(const SReturn& a, const SReturn& b);

// ---- roots -----------------------------------------------------------------

// A code text: its statements, and the pending assignment `x =` that waits
// for the value of the next node, which is the root's next node.
class CBody final : public CNode {
public:
    CBody(std::shared_ptr<const std::string> text, CInterpreterCore& core);
    ~CBody() override;

    itp::CExpression* GetNext() const override;
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t flag) override;
    itp::CVariable Eval(itp::CScopeBase* scope) override;
    void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) override;
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;

    void Add(StatementPtr statement) { m_statements.push_back(std::move(statement)); }
    void SetPending(std::unique_ptr<CNode> pending);
    // The numbers the parser gave the text's names (see CCheck).
    void SetNameIds(std::unordered_map<std::string, int32_t> nameIds)
    {
        m_nameIds = std::move(nameIds);
    }

    // A script function's body is checked once more as such: its
    // parameters become the first slots of the frame, so a call binds them
    // there instead of into a scope of named members. `classScope` resolves
    // every other name. A later check through the engine (CheckTypes) makes
    // it an ordinary code text again, and Eval then checks it as one.
    void CheckAsFunction(const std::vector<itp::CExpression*>& paramDecls, uint8_t resultType,
                         itp::CScopeBase* classScope);
    bool IsCheckedAsFunction() const { return m_checked && m_function; }
    // Runs the body checked by CheckAsFunction in a frame of its own with
    // `arguments` bound to the parameters (missing ones take their defaults,
    // error 27 for one without). The result is left in `run` as a
    // `return` leaves it.
    void RunFunction(SRun& run, SArguments arguments,
                     const std::vector<itp::CExpression*>& paramDecls);
    // Whether RunNumbers serves a call with `count` arguments: the body is
    // checked as a function, and it takes exactly that many parameters,
    // each a number passed by value.
    bool TakesNumbers(std::size_t count) const
    {
        return m_numberArity >= 0 && count == static_cast<std::size_t>(m_numberArity);
    }
    // RunFunction for a call that TakesNumbers: `numbers` (one per
    // parameter, already read by the call) go straight into the frame's
    // slots, converted to the parameters' kinds.
    void RunNumbers(SRun& run, const SNum* numbers);
    // The body's compiled form (slotcode.h), made when it is checked as a
    // function; null when it has none or slot code is switched off. Inline:
    // every call of a script function asks it.
    CSlotCode* SlotCode() const
    {
        return __builtin_expect(m_slotCode != nullptr, 0) ? EnabledSlotCode() : nullptr;
    }
    // The compiled form the body has now, whether or not slot code is
    // switched on: a new check makes another one, so a caller that kept
    // the form compares it with this one.
    const CSlotCode* CompiledForm() const { return m_slotCode.get(); }
    // SlotCode for a call that TakesNumbers(count), else null; inline, as
    // every call of a script function from a tree asks it.
    CSlotCode* SlotCodeFor(std::size_t count) const
    {
        return m_slotCode != nullptr && TakesNumbers(count) ? SlotCode() : nullptr;
    }

private:
    class CActivation;
    // One check of CheckAsFunction with the parameters flagged in
    // `unboxed` held as numbers; leaves in `unboxable` the number
    // parameters whose place the body does not take. True when every
    // parameter is a number passed by value.
    bool CheckFunctionOnce(const std::vector<itp::CExpression*>& paramDecls, uint8_t resultType,
                           itp::CScopeBase* classScope, const std::vector<bool>& unboxed,
                           std::vector<bool>& unboxable);
    void RunStatements(SRun& run);
    // After a check (as a function when `function`, whose result kind is
    // `resultType`): a body that stays a tree adds itself, with why, to the
    // list a test asked for (ListTreeBody).
    [[gnu::noinline]] void ListIfTree(bool function, uint8_t resultType = 0) const;
    // Eval of code whose slot code Returns(): its value, marked as Eval
    // marks a `return`'s, or the void value; `batch` is Eval's.
    // Out of line, so that Eval's common path stays as small as it was.
    [[gnu::noinline]] itp::CVariable EvalReturningCode(itp::CScopeBase* scope, COutputBatch& batch);
    // Runs the compiled form `code` on one number per parameter (and, for
    // code with str parameters, their `texts`); its result is left in `run`
    // as a `return` of the tree's leaves it.
    void RunSlotCode(SRun& run, CSlotCode& code, const SNum* numbers,
                     const std::string* const* texts = nullptr);
    // RunFunction by the compiled form `code` of a body with reference
    // parameters: each bound value is read into its slot and, for a
    // non-const reference, given the slot's last value when the call ends.
    // False, with nothing run, for arguments only the tree binds as it
    // must (a value of another kind, a const variable, two references to
    // one value, whose writes show through each other).
    bool RunReferencesAsSlots(SRun& run, CSlotCode& code, SArguments arguments);
    // After a body with reference parameters compiled: keeps its compiled
    // form only where its slots can stand for the bound values.
    void KeepReferencesPrivate();
    // Whether each str parameter's argument is a text as it stands (else
    // binding converts it, which the tree's binding does).
    bool TextArguments(SArguments arguments) const;
    // One activation's frame: its slots, and beside them the numbers of
    // the parameters held as numbers (one per slot).
    struct SFrame {
        std::vector<itp::CVariable> slots;
        std::vector<SNum> numbers;
        int32_t size = 0;  // slots in both
    };
    // The frame of the activation about to start (the m_active-th), at least
    // m_slotCount slots; frames are kept for the next call at that depth.
    // Inline for the common case, a frame kept from an earlier activation.
    SFrame& ActivationFrame()
    {
        const auto index = static_cast<std::size_t>(m_active);
        if (index < m_frames.size() && m_frames[index]->size >= m_slotCount)
            return *m_frames[index];
        return NewActivationFrame();
    }
    // m_slotCode, or null when slot code is switched off.
    CSlotCode* EnabledSlotCode() const;
    // ActivationFrame when the frame is to be made or grown.
    SFrame& NewActivationFrame();
    // Binds the arguments into the frame's parameter slots.
    void BindFrame(SRun& run, SArguments arguments,
                   const std::vector<itp::CExpression*>& paramDecls);

    // What binding needs of one parameter, read from its declaration once
    // by CheckAsFunction.
    struct SParameter {
        uint8_t type;      // the declared type code
        bool isConst;      // declared const
        bool shared;       // a reference: the slot shares the caller's value
        bool unboxed;      // held as a number (SLocal::unboxed)
        int32_t position;  // byte offset of the declaration, for conversion errors
    };
    // Binds `argument` to a parameter held as a variable (not a number held
    // alone nor a text placed in its slot) as a call binds it: a reference
    // shares the caller's value (a const one given a converted copy where
    // C++ binds a temporary), else the slot holds a copy of the parameter's kind.
    static void BindVariable(itp::CVariable& slot, SArgument& argument,
                             const SParameter& parameter);
    // Whether `parameter` is a number or str reference, which compiled code
    // holds in a slot (RunReferencesAsSlots).
    static bool NumberOrTextReference(const SParameter& parameter)
    {
        return parameter.shared && (IsNum(parameter.type) || parameter.type == kStr);
    }

    std::shared_ptr<const std::string> m_text;  // the parsed text (for printing)
    CInterpreterCore& m_core;
    std::vector<StatementPtr> m_statements;
    bool m_references = false;         // a parameter is a reference (RunReferencesAsSlots)
    bool m_referencesViaTree = false;  // kept a tree: a piece left to the tree reads a local
    std::unique_ptr<CNode> m_pending;  // the waiting assignment, or null
    SReturn m_return;                  // result of the last check
    int32_t m_slotCount = 0;           // frame size
    std::vector<int32_t>
        m_nodeSlots;  // slots of nodes, containers and the like, dropped after each execution
    bool m_checked = false;
    bool m_function = false;               // checked by CheckAsFunction
    std::vector<SParameter> m_parameters;  // set by CheckAsFunction
    // While the body stays checked as a function whose parameters are all
    // numbers passed by value: their count; else -1.
    int32_t m_numberArity = -1;
    std::unordered_map<std::string, int32_t> m_nameIds;  // the parser's name numbers
    COutput* m_soleOutput = nullptr;  // the one statement, when it is an `out <<` and no slots
    std::vector<std::unique_ptr<SFrame>> m_frames;  // by activation
    int m_active = 0;                               // executions in progress (recursion)
    // The compiled form of a body checked as a function, when every
    // construct in it compiles; calls run it instead of the tree.
    std::unique_ptr<CSlotCode> m_slotCode;
    // The compiled form of a code text checked as one (an action), when it
    // compiles; Eval runs it instead of the tree.
    std::unique_ptr<CSlotCode> m_actionCode;
    // The same for code with a `return`, whose value Eval hands back.
    std::unique_ptr<CSlotCode> m_returningCode;
    // The action's code when it OnlyWrites (run straight through).
    std::unique_ptr<CSlotCode> m_writesCode;
};

// One expression: a condition, an argument, an initialiser.
class CExprRoot final : public CNode {
public:
    CExprRoot(std::shared_ptr<const std::string> text, NodePtr expression, CInterpreterCore& core);
    ~CExprRoot() override;
    CExprRoot(const CExprRoot&) = delete;
    CExprRoot& operator=(const CExprRoot&) = delete;
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t flag) override;
    itp::CVariable Eval(itp::CScopeBase* scope) override;
    void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) override;
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;

    CNode& Expression() { return *m_expression; }
    // Evaluates in `run`'s scope; for by-reference arguments.
    itp::CVariable* Reference(itp::CScopeBase* scope);

private:
    std::shared_ptr<const std::string> m_text;
    NodePtr m_expression;
    CInterpreterCore& m_core;
    bool m_checked = false;
    // The compiled form, made by each check where the expression compiles;
    // Eval runs it instead of the tree.
    std::unique_ptr<CSlotCode> m_code;
};

// One parameter declaration: `[const] type [&] name [= default]`.
class CParamDecl final : public CNode {
public:
    CParamDecl(std::shared_ptr<const std::string> text, int32_t begin, int32_t end, uint8_t type,
               bool isConst, bool isReference, std::string name, int32_t nameBegin,
               NodePtr defaultValue, CInterpreterCore& core);
    ~CParamDecl() override;
    CParamDecl(const CParamDecl&) = delete;
    CParamDecl& operator=(const CParamDecl&) = delete;
    // Declares the parameter in the scope; the variable has the parameter's type.
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t flag) override;
    // The default value, or a default of the type.
    itp::CVariable Eval(itp::CScopeBase* scope) override;
    void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) override;
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;

    const std::string& GetName() const { return m_name; }
    bool IsReference() const { return m_isReference; }
    bool IsConst() const { return m_isConst; }
    bool HasDefault() const { return m_default != nullptr; }

private:
    // Makes m_defaultCode where the default compiles and names nothing.
    void CompileDefault();

public:
    // Binds `value` (or the default when null) to the parameter in `scope`.
    void Bind(itp::CScopeBase* scope, const itp::CVariable* value);

private:
    std::shared_ptr<const std::string> m_text;
    bool m_isConst;
    bool m_isReference;
    std::string m_name;
    int32_t m_nameBegin;  // byte offset of the name
    NodePtr m_default;    // may be null
    CInterpreterCore& m_core;
    // The default's compiled form where it names nothing (its value is then
    // the same in every scope), made at its first use.
    std::unique_ptr<CSlotCode> m_defaultCode;
    bool m_defaultCompiled = false;  // the first use tried
};

// Binds values to declarations in order (by reference or converted copies);
// missing values take the defaults; error 27 when one has none.
void BindParameters(itp::CScopeBase* scope, const std::vector<itp::CExpression*>& decls,
                    const std::vector<itp::CVariable>& values);

// A new value of `type` made from the node's value (error 18 when it does not convert).
itp::CVariable BoxAs(CNode& node, SRun& run, uint8_t type);

}  // namespace ival

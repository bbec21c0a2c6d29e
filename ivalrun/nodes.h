// The node kinds of the script syntax tree (internal to ivalrun/: the parser
// makes them, the roots in syntax.h own them). See syntax.h for the
// pipeline and the invariants every kind keeps.
// Every kind checks itself in `Check` and evaluates through the fast paths
// that its static type allows (`Num` for numbers, `Str` for texts, `Exec`
// for statements); `Value` boxes a result only where one leaves the tree.
#pragma once

#include <string>
#include <vector>

#include "ivalrun/classscope.h"
#include "ivalrun/syntax.h"

namespace morva {
template <class C>
class CMV_ParseStateAbs;
}

namespace ival {

class CFunctionValue;
class CSlotCode;
class CSlotCompiler;
struct SProduction;

// ---- expressions -------------------------------------------------------------

class CLiteral final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Literal;
    ENodeShape Shape() const override { return kShape; }
    CLiteral(int32_t begin, int32_t end, SNum number);
    CLiteral(int32_t begin, int32_t end, std::string text);
    void Check(CCheck&) override {}
    void Dump(std::string& out) const override;
    SNum Num(SRun&) override { return m_num; }
    const std::string& Str(SRun&) override { return m_text; }

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    SNum m_num;          // for numeric literals
    std::string m_text;  // for string literals
};

// What a name stands for once checked.
enum class ENameKind : uint8_t {
    Slot,    // a declaration of the checked text: a frame slot
    Outer,   // a variable of the scope chain, looked up by name at run time
    State,   // xState
    Indent,  // indent
    Endl,    // endl (only as an item of out <<)
    Npos,    // npos, the node that stands for no node
};

class CName final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Name;
    ENodeShape Shape() const override { return kShape; }
    // `nameId`: the name's number in its code text (see CCheck).
    CName(int32_t begin, int32_t end, std::string name, int32_t nameId);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    ScriptNode NodeOf(SRun& run) override;
    itp::CVariable* Ref(SRun& run) override;
    bool IsLValue() const override
    {
        return m_kind == ENameKind::Slot || m_kind == ENameKind::Outer;
    }
    bool IsConstLValue() const override { return m_isConst; }
    const std::string& LValueName() const override { return m_name; }
    bool IsLocalLValue() const override { return m_kind == ENameKind::Slot || m_isMember; }
    ENameKind Kind() const { return m_kind; }
    const std::string& Name() const { return m_name; }
    // Tells the check that the code takes this name's place (see
    // CCheck::MarkPlaced); names of the scope chain keep theirs anyway.
    void MarkPlaced(CCheck& check) const
    {
        if (m_kind == ENameKind::Slot) check.MarkPlaced(m_slot);
    }

    CNumValue* NumPlace(SRun& run) override;
    CStrValue* StrPlace(SRun& run) override;
    CNodeValue* NodePlace(SRun& run) override;
    // The element variable this name reaches from `scope` through its
    // binding of `classScope` (see CClassScope::Bound); null where a scope
    // below the class scope may hold the name or the name is no element,
    // and Ref looks it up through the chain.
    itp::CVariable* BoundElement(CClassScope& classScope, itp::CScopeBase* scope)
    {
        return m_element ? classScope.Bound(scope, m_name, m_bucket, m_binding) : nullptr;
    }

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    std::string m_name;
    int32_t m_nameId;
    ENameKind m_kind = ENameKind::Outer;
    int32_t m_slot = -1;  // for Slot
    bool m_isConst = false;
    bool m_isMember = false;  // an Outer variable declared in a production's scope
    bool m_shared = false;    // a Slot of a reference parameter (SLocal::shared)
    bool m_unboxed = false;   // a Slot held as a number (SLocal::unboxed)
    // An Outer name the check found among the project's elements: read
    // through a binding of the class scope while nothing shadows it.
    bool m_element = false;
    std::size_t m_bucket = 0;  // the name's bucket (itp::CScopeBase::NameBucket)
    SClassBinding m_binding;
};

enum class EOp : uint8_t {
    Add,     // +
    Sub,     // -
    Mul,     // *
    Div,     // /
    Mod,     // %
    BitAnd,  // &
    BitOr,   // |
    BitXor,  // ^
    Shl,     // <<
    Shr,     // >>
    Eq,      // ==
    Ne,      // !=
    Lt,      // <
    Gt,      // >
    Le,      // <=
    Ge,      // >=
    LogAnd,  // &&
    LogOr,   // ||
};
const char* OpText(EOp op);

// Computes `a op b` in kind `kind` (a numeric kind); division by zero is error 9.
SNum Compute(EOp op, SNum a, SNum b, uint8_t kind, int32_t begin, int32_t end);
// The result type of `left op right`, or 0 when the operator does not apply.
uint8_t ResultType(EOp op, uint8_t left, uint8_t right, uint8_t* kind);

class CBinary final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Binary;
    ENodeShape Shape() const override { return kShape; }
    CBinary(int32_t begin, int32_t end, EOp op, NodePtr left, NodePtr right);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    // `f % x` feeds a format and yields it.
    itp::CVariable Value(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    EOp m_op;
    NodePtr m_left;
    NodePtr m_right;
    uint8_t m_kind = 0;  // numeric kind the operation computes in; kStr for texts
};

class CUnary final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Unary;
    ENodeShape Shape() const override { return kShape; }
    CUnary(int32_t begin, int32_t end, char op, NodePtr operand);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    SNum Num(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    char m_op;  // '+', '-', '!' or '~'
    NodePtr m_operand;
};

class CIncDec final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::IncDec;
    ENodeShape Shape() const override { return kShape; }
    CIncDec(int32_t begin, int32_t end, bool increment, bool prefix, NodePtr target);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    SNum Num(SRun& run) override;
    // Cursors step through their container.
    itp::CVariable Value(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    bool m_increment;
    bool m_prefix;
    NodePtr m_target;
};

// `target = value` and the compound assignments.
class CAssign final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Assign;
    ENodeShape Shape() const override { return kShape; }
    // `op` null for plain assignment.
    CAssign(int32_t begin, int32_t end, const EOp* op, NodePtr target, NodePtr value);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    ScriptNode NodeOf(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    bool m_compound;
    EOp m_op;  // for compound assignments
    NodePtr m_target;
    NodePtr m_value;
    uint8_t m_kind = 0;  // computation kind of a compound assignment
    // The target runs code to find its place (a subscript's key or index),
    // which may change or move the text a str value is read from: that
    // value is copied before the target runs.
    bool m_holdsText = false;
};

class CConditional final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Conditional;
    ENodeShape Shape() const override { return kShape; }
    CConditional(int32_t begin, int32_t end, NodePtr condition, NodePtr yes, NodePtr no);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    ScriptNode NodeOf(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    NodePtr m_condition;
    NodePtr m_yes;
    NodePtr m_no;
};

// `out << item << item ...`
class COutput final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Output;
    ENodeShape Shape() const override { return kShape; }
    COutput(int32_t begin, int32_t end);
    void Add(NodePtr item) { m_items.push_back(std::move(item)); }
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    void Run(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    // How an item is written, fixed by its checked type.
    enum class EWrite : uint8_t {
        Text,       // a str
        TokenText,  // `xState.str()`: the token's text, read in place
        LineEnd,    // endl
        Format,     // a boost::format's text
        Char,       // one character
        Float,      // numbers, formatted by the stream
        Double,
        Int,       // int and bool
        Unsigned,  // the other integer types
    };
    struct SItem {
        CNode* node;
        EWrite write;
    };

    std::vector<NodePtr> m_items;
    std::vector<SItem> m_writes;  // one per item, filled by Check
};

// What a call by name calls.
enum class ECallKind : uint8_t {
    Function,   // a script function of the scope chain
    Stoi,       // stoi(str) -> int
    Stod,       // stod(str) -> double
    Itos,       // itos(int) -> str
    Dtos,       // dtos(double) -> str
    Table,      // a function table: t(node, args...)
    File,       // a path or file function (files.h)
    LookAhead,  // a production run as a look-ahead: P(args) in a condition
    SubParse,   // a production run on a text: P(text, args) in statements
};

// stoi (`kind` Stoi) and stod (Stod) of `text`, as the tree's call computes
// them: error 18 at [begin, end) where the text does not start with a number
// of the kind or the number is beyond it.
SNum NumberOfText(ECallKind kind, const std::string& text, int32_t begin, int32_t end);
// itos (`kind` Itos) and dtos (Dtos) of `number` into `text`.
void TextOfNumber(ECallKind kind, SNum number, std::string& text);

class CCall final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Call;
    ENodeShape Shape() const override { return kShape; }
    CCall(int32_t begin, int32_t end, std::string name, std::vector<NodePtr> arguments);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    // The call run from slot code (slotcode.h), whose arguments are all
    // numbers: `numbers` holds one per argument, read in order as the tree
    // reads them; the callee is looked up from `scope` as the tree's run
    // there looks it up. Answers the result as `Num` does (nothing read
    // for `void`).
    SNum CallWithNumbers(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers);
    // The same for a call of type str: the text goes to `text`, as `Str` gives it.
    void CallWithNumbersText(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers,
                             std::string& text);
    // The call run from slot code whose arguments are numbers and texts,
    // each read at once in order as the tree reads them: argument i is
    // `numbers[i]`, or the text `*texts[i]` where that is not null (the
    // callee binds a copy of it). A number result goes to `*number`, a str
    // result to `*text` (the one the call's type has a place for).
    // An argument whose `shared` entry is not null is that variable, bound
    // to a reference parameter; one whose bit is set in `named` is read
    // from its node here, as the tree reads it (a variable of the scope
    // chain the callee shares through a const reference).
    void CallWithSlots(CInterpreterCore& core, itp::CScopeBase* scope, const SNum* numbers,
                       const std::string* const* texts, SNum* number, std::string* text,
                       const itp::CVariable* const* shared = nullptr, uint32_t named = 0);
    // The type of the argument at `index`.
    uint8_t ArgumentType(std::size_t index) const { return m_arguments[index]->GetType(); }
    // The script function the call names, looked up from `scope` as the
    // tree's run there looks it up (the error of an unknown name raised).
    CFunctionValue& CalleeIn(CInterpreterCore& core, itp::CScopeBase* scope);
    // A number function's `result` as this call reads it (CallWithNumbers).
    SNum NumberOfCall(SNum result) const;
    // A callee the call operation of slot code kept (KeepCallee): a
    // function whose result is a number (or a str, for a call of type
    // str), its compiled form for this call, and whether an argument's kind
    // differs from its parameter's.
    struct SKeptCallee {
        uint64_t members = UINT64_MAX;             // the class scope's member state it was kept in
        const itp::CVariable* variable = nullptr;  // the class scope's member of the name
        const itp::CValueBase* value = nullptr;    // the value the variable held
        CFunctionValue* function = nullptr;
        const CBody* body = nullptr;  // the function's body
        CSlotCode* code = nullptr;    // the body's compiled form
        bool convert = true;
        bool sameResult = false;  // the function's result kind is the call's (no NumberOfCall)
    };
    // The kept callee while it is still what the name names from `scope`:
    // the class scope's members are as they were (a new or removed member,
    // a new definition, changes their state), the variable holds the same
    // value and the function's body has the same compiled form. Else null,
    // and the caller looks the callee up (CalleeIn) and may keep it.
    // `classScope` is the core's. While the members are as they were, the
    // member kept is where it was (CClassScope::Bound).
    const SKeptCallee* KeptCallee(const CClassScope& classScope, itp::CScopeBase* scope) const
    {
        if (scope->Top() != &classScope || itp::CScopeBase::BelowTopMayHold(m_bucket) ||
            m_kept.members != classScope.MemberState() ||
            m_kept.variable->GetValue() != m_kept.value ||
            m_kept.body->CompiledForm() != m_kept.code)
            return nullptr;
        return &m_kept;
    }
    // Keeps `function`, which CalleeIn found from `scope`, with `code`, its
    // compiled form for this call, when the name was found through the
    // class scope's binding (a name of a scope below it is never kept):
    // answers it then, else null.
    const SKeptCallee* KeepCallee(CInterpreterCore& core, itp::CScopeBase* scope,
                                  CFunctionValue& function, CSlotCode& code);

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    // The number a call of the script function answers: `number` when
    // the function handed it back in place, else the value read as a
    // number of the call's kind.
    SNum NumberOfResult(const std::optional<itp::CVariable>& value, SNum number) const;
    // Num of a call whose arguments are all numbers (m_numbers): a callee
    // with slot code for them runs it straight from the numbers read into
    // its frame, with no result handle; any other goes through CallNumbers.
    SNum NumOfNumbers(SRun& run);
    void CheckTableCall(CCheck& check, uint8_t table);
    // Runs the path or file function; its result in `number` or `text`.
    void CallFile(SRun& run, SNum& number, std::string& text);

public:
    // The path or file function (a File call) on its arguments' texts,
    // evaluated already (for compiled code).
    void CallFileOn(const std::string* const* texts, SNum& number, std::string& text) const;

private:
    itp::CVariable CallFunction(SRun& run);
    // Calls the script function with the arguments evaluated; see CFunctionValue::Run.
    std::optional<itp::CVariable> CallScript(SRun& run, SNum* number, std::string* text);
    // CallScript for a call whose arguments are all numbers (m_numbers):
    // they are read onto the stack and bound straight into the callee's
    // frame when the callee takes numbers, else the call is CallScript's.
    std::optional<itp::CVariable> CallNumbers(SRun& run, SNum* number, std::string* text);
    itp::CVariable CallTable(SRun& run);
    void CheckProductionCall(CCheck& check, const SProduction& production);
    itp::CVariable CallProduction(SRun& run);

    // The variable of the function or table named, as the chain of `run`'s
    // scope holds it, or null.
    itp::CVariable* Callee(SRun& run);
    // The callee as a script function; an unknown name (or another value) is raised here.
    CFunctionValue& CalleeFunction(SRun& run);

    std::string m_name;
    std::size_t m_bucket;     // the name's bucket (itp::CScopeBase::NameBucket)
    SClassBinding m_binding;  // the callee among the project's elements
    SKeptCallee m_kept;       // see KeptCallee
    std::vector<NodePtr> m_arguments;
    ECallKind m_kind = ECallKind::Function;
    std::vector<bool> m_byReference;  // per argument: bound to a reference parameter
    // How a call of a script function evaluates an argument: a number or
    // a text read at once, a variable's value, or the variable itself.
    enum class EPass : uint8_t { Number, Text, Value, Reference };
    std::vector<EPass> m_passes;  // per argument of a script function
    // Per argument: bound to a const reference parameter, which shares a
    // variable passed with the callee (a change the callee makes to it by
    // another way shows through the parameter).
    std::vector<bool> m_sharedConst;
    // Every argument is a number read at once, and there are few enough to
    // be held on the stack: a callee that takes numbers gets them bound
    // straight into its frame (CFunctionValue::RunNumbers).
    bool m_numbers = false;
    // Argument lists of the calls of this node in progress, innermost last,
    // kept for the next call so that evaluating arguments allocates nothing.
    // A call in progress holds its list's elements, which stay where they
    // are when a deeper call adds a list (the lists move, not their elements).
    std::vector<std::vector<SArgument>> m_argumentLists;
    std::size_t m_callsInProgress = 0;
    const struct SFileFunction* m_file = nullptr;  // for File
};

// The methods of str.
enum class EStrMethod : uint8_t {
    Size,     // size(), length()
    Empty,    // empty()
    Substr,   // substr(pos [, n])
    Find,     // find(t [, pos])
    RFind,    // rfind(t [, pos])
    Replace,  // replace(pos, n, t)
    Insert,   // insert(pos, t)
    Erase,    // erase(pos [, n])
    Append,   // append(t)
    Clear,    // clear()
};

class CMethodCall final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::MethodCall;
    ENodeShape Shape() const override { return kShape; }
    CMethodCall(int32_t begin, int32_t end, NodePtr object, std::string method, int32_t methodBegin,
                std::vector<NodePtr> arguments);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    std::string_view View(SRun& run) override;
    ScriptNode NodeOf(SRun& run) override;
    // A method that answers an element (`front()`, `c.value()`) is a place.
    itp::CVariable* Ref(SRun& run) override;
    bool IsLValue() const override;
    bool IsConstLValue() const override;
    bool IsLocalLValue() const override;
    const std::string& LValueName() const override { return m_object->LValueName(); }

    // Whether this is `xState.str()`, whose text is a view into the input.
    bool IsTokenText() const;
    // The method of a heap value kind called (for compiled code), or null.
    const struct SValueMethod* ValueMethod() const { return m_valueMethod; }
    // The operation of a node called (for compiled code), or null.
    const SNodeMethod* NodeMethod() const { return m_nodeMethod; }
    // The parse-state operation on arguments evaluated already, as the
    // tree's call runs it once it read them (for compiled code); error 73
    // without a state.
    void AskState(CInterpreterCore& core, const struct SStateArguments& arguments, SNum& number,
                  std::string& text) const;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    // The state the call goes to; error 73 without one.
    morva::CMV_ParseStateAbs<char>& State(SRun& run) const { return StateOf(*run.core); }
    morva::CMV_ParseStateAbs<char>& StateOf(CInterpreterCore& core) const;
    void CheckStrMethod(CCheck& check);
    void CheckStateMethod(CCheck& check);
    void CheckNodeMethod(CCheck& check);
    void CheckValueMethod(CCheck& check);
    // Runs the method of a heap value kind: a place, or null and the result in `result`.
    itp::CVariable* CallValue(SRun& run, itp::CVariable& result);
    // Runs the parse-state operation; its result in `number` or `text`.
    void CallState(SRun& run, SNum& number, std::string& text);
    // Runs the node operation; its result in `result`.
    void CallNode(SRun& run, SNodeResult& result);

    NodePtr m_object;
    std::string m_method;
    int32_t m_methodBegin;  // byte offset of the method name
    std::vector<NodePtr> m_arguments;
    EStrMethod m_strMethod = EStrMethod::Size;
    const struct SStateMethod* m_stateMethod = nullptr;  // for xState.<operation>(...)
    const SNodeMethod* m_nodeMethod = nullptr;           // for <node>.<operation>(...)
    const struct SValueMethod* m_valueMethod = nullptr;  // for containers, cursors and the like
    bool m_counts = false;               // m_valueMethod counts a container (ValueMethodCounts)
    std::vector<itp::CVariable> m_held;  // temporary objects of places, by call depth
};

// `boost::format(text)`, and the initialiser of `boost::format f(...)`: a
// new format of a text, or a copy of another format.
class CFormatNew final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::FormatNew;
    ENodeShape Shape() const override { return kShape; }
    CFormatNew(int32_t begin, int32_t end, NodePtr source);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    itp::CVariable Value(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    NodePtr m_source;  // a str or a boost::format
};

// `s[i]`: one character of a str (read only); `v[i]`, `m[k]`: an element
// of a vector or a map (a place).
class CSubscript final : public CNode {
public:
    static constexpr ENodeShape kShape = ENodeShape::Subscript;
    ENodeShape Shape() const override { return kShape; }
    CSubscript(int32_t begin, int32_t end, NodePtr object, NodePtr index);
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;
    SNum Num(SRun& run) override;
    const std::string& Str(SRun& run) override;
    ScriptNode NodeOf(SRun& run) override;
    itp::CVariable Value(SRun& run) override;
    itp::CVariable* Ref(SRun& run) override;
    bool IsLValue() const override { return m_container; }
    bool IsConstLValue() const override { return m_container && m_object->IsConstLValue(); }
    bool IsLocalLValue() const override { return m_container && m_object->IsLocalLValue(); }
    const std::string& LValueName() const override { return m_object->LValueName(); }
    bool IsStrSubscript() const { return !m_container; }

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    NodePtr m_object;
    NodePtr m_index;
    bool m_container = false;            // the object is a vector or a map
    std::vector<itp::CVariable> m_held;  // temporary containers by call depth
};

// `x =` at the end of a code text: completed with the value of the next node.
class CPendingAssign final : public CNode {
public:
    CPendingAssign(std::shared_ptr<const std::string> text, int32_t begin, int32_t end,
                   NodePtr target, CInterpreterCore& core);
    int32_t GetReturn() const override { return 1; }
    void SetReturnVariable(itp::CVariable variable) override { m_returned = variable; }
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t flag) override;
    itp::CVariable Eval(itp::CScopeBase* scope) override;
    void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) override;
    void Check(CCheck& check) override;
    void Dump(std::string& out) const override;

private:
    std::shared_ptr<const std::string> m_text;
    NodePtr m_target;
    CInterpreterCore& m_core;
    std::optional<itp::CVariable> m_returned;  // the value handed over by the engine
};

// ---- statements --------------------------------------------------------------

class CExprStatement final : public CStatement {
public:
    explicit CExprStatement(NodePtr expression);
    CNode& Expression() { return *m_expression; }
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

private:
    NodePtr m_expression;
};

class CDecl final : public CStatement {
public:
    CDecl(int32_t begin, int32_t end, uint8_t type, bool isConst, std::string name, int32_t nameId,
          int32_t nameBegin, int32_t nameEnd, NodePtr init);
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    uint8_t m_declType;
    bool m_isConst;
    std::string m_name;
    int32_t m_nameId;
    int32_t m_nameBegin;
    int32_t m_nameEnd;
    NodePtr m_init;  // may be null
    int32_t m_slot = -1;
    bool m_topLevel = false;  // also a member of the scope the engine passes
};

class CBlock final : public CStatement {
public:
    CBlock(int32_t begin, int32_t end, std::vector<StatementPtr> statements);
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    std::vector<StatementPtr> m_statements;
};

class CIf final : public CStatement {
public:
    CIf(int32_t begin, int32_t end, NodePtr condition, StatementPtr then, StatementPtr otherwise);
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    NodePtr m_condition;
    StatementPtr m_then;
    StatementPtr m_else;  // may be null
};

// while, do-while and for: one kind, its parts optional.
class CLoop final : public CStatement {
public:
    enum class EKind : uint8_t {
        While,    // condition before each pass
        DoWhile,  // condition after each pass
        For,      // init once, condition before, step after each pass
    };
    CLoop(int32_t begin, int32_t end, EKind kind, StatementPtr init, NodePtr condition,
          NodePtr step, StatementPtr body);
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    EKind m_kind;
    StatementPtr m_init;  // for: may be null
    NodePtr m_condition;  // may be null in a for: always true
    NodePtr m_step;       // for: may be null
    StatementPtr m_body;
};

class CJump final : public CStatement {
public:
    CJump(int32_t begin, int32_t end, EFlow flow) : CStatement(begin, end), m_flow(flow) {}
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun&) override { return m_flow; }

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    EFlow m_flow;  // Break or Continue
};

class CReturn final : public CStatement {
public:
    CReturn(int32_t begin, int32_t end, NodePtr value);
    SReturn CheckStatement(CCheck& check) override;
    void Dump(std::string& out) const override;
    EFlow Exec(SRun& run) override;

    friend class CSlotCompiler;  // reads the checked fields it compiles

private:
    NodePtr m_value;  // may be null
    // In a function body checked as such: the value goes back unboxed.
    enum class EDirect : uint8_t { None, Number, Text };
    EDirect m_direct = EDirect::None;
    uint8_t m_valueType = 0;  // the value's checked type
};

class CEmpty final : public CStatement {
public:
    using CStatement::CStatement;
    SReturn CheckStatement(CCheck&) override { return {}; }
    void Dump(std::string& out) const override;
    EFlow Exec(SRun&) override { return EFlow::Normal; }
};

}  // namespace ival

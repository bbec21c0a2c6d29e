// `CSlotCode`: a script function's body or an action's code compiled once
// into one array of operations over the slots of a frame, run by one loop
// (a register machine). The syntax tree (syntax.h) stays the reference
// form: a body is compiled only when every construct in it is one the
// compiler knows, and runs as a tree otherwise; tests run both forms and
// compare them.
//
// What compiles: function bodies whose parameters are numbers, texts (a str
// parameter is a text slot), containers, nodes or dnodes (a slot of the frame
// of values, bound as the tree binds it: a copy, or the caller's value shared
// by a reference) and whose result is a number, a str or
// nothing; a number or text parameter passed by reference is a slot too, given the bound
// value's number or text when the call starts and handing its last one back
// when it ends (an error included); a body that names a variable of the
// scope chain or calls something, which could reach that value too, hands
// the slots out to the bound values before each such operation and reads
// them back after it (BracketReferences), and a call whose references do not
// bind so (two to one value, a value of another kind, a const variable)
// runs the tree; and code texts
// (actions), whose number and str declarations at the top level are also
// members of the scope they run in (given their slots' last values when
// the action ends, and only in code that runs no call and no subtree of
// the tree while they live, which could name them; a node or container
// declared there is a member sharing its value with the slot); made of number and str
// locals (a str slot is an owned text whose buffer the next activation at
// that depth reuses), variables of the scope chain, literals, the
// operators on numbers (`?:`, `&&`, `||`, assignments, `++` and `--` among
// them), `+`, `=`, `+=`, `size()`, `length()` and `empty()` on texts, `out <<` of texts, the
// token's text, `endl`, characters and numbers, blocks, `if`, the three loops, `break`, `continue`,
// `return` (an action's hands its value, boxed, to the grammar), calls of script functions whose
// arguments are numbers and texts passed by value (each text a copy the callee binds; a name
// followed by an argument that may change it read last, when the tree binds it) and slots of the
// text passed by reference (shared with the callee as values of their own for the call, and given
// back their numbers or texts when it ends), variables of the scope chain bound to const
// references (the variable itself, which the callee may change by its name), and numbers and
// texts made by an expression for a const reference (read at once), comparisons of texts,
// assignments to a number or a text at an index of a vector variable and reads of one, `push_back`
// and `clear()` of a container variable, `xState.str()`, and `size()`, `empty()` and `back()` of a
// container element (a number element and a container element are reached through the class scope's
// binding where it serves, as the tree's name does, and through the tree otherwise). Any other
// expression (another method of a container or of `xState`, a subscript of a local container, a
// call with a variable of the scope chain passed by reference) is one operation that evaluates that
// subtree as the tree does; where it names number or str locals, they go over to a frame of the
// tree's around it and back when it ends (a local of another kind lives in the frame of values).
// Invariants: a slot holds a number of its static kind once written (the parameters, then each
// declaration of the text, then temporaries); a text slot holds its text; the code never reads a
// slot before writing it; a call runs the callee's code with the guards, pass count and error names
// of the tree's call, and keeps the callee it found for its next run while the name still names it
// (CCall::KeptCallee). Owned by the `CBody` it was compiled from, whose nodes the call and tree
// operations borrow.
//
// Texts also have `substr`, `find` and `rfind` and, on a str local, `erase` as operations
// of their own where their arguments change nothing (else the method is a piece of the
// tree). A format the text declared takes `%` of numbers and texts, answers `str()` and
// is written by `out <<` with operations of its own; `stoi`, `stod`, `itos`, `dtos`, the
// path and file functions on texts, and the questions to `xState` whose arguments are
// literals or locals are operations too, and so are reads and assignments of numbers and
// texts under a text key of a map variable, and `replace`, `insert`, `append` and
// `clear()` of a str local whose arguments change nothing. A declaration of a value of
// another kind (a format, a node, a document node, a container) is an operation that makes
// the value as the tree's declaration does (a default, a copy of a local or of a variable
// of the scope chain, a format's text, the document node a document call answers), in a
// frame of values of the activation's own, which the pieces left to the tree that name it
// read; its values go when the activation ends. The document methods of a dnode and of
// `xState` on text arguments, a node's methods on number and text arguments, and a value
// the body declared or a parameter of such a kind passed to a function (shared with the callee
// for the call by a reference, copied by a parameter taken by value) are operations too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ivalrun/number.h"
#include "ivalrun/syntax.h"

namespace itp {
class CScopeBase;
class CValueBase;
class CVariable;
}  // namespace itp

namespace ival {

class CCall;
class CName;
class CInterpreterCore;
enum class EOp : uint8_t;

// One operation; `s` is the frame. Fields not named for an operation are unused.
enum class ESlotOp : uint8_t {
    Const,       // s[a] = k
    Move,        // s[a] = s[b]
    Convert,     // s[a] = s[b] as kind `kind`
    Bool,        // s[a] = s[b] as a bool (zero or not)
    AddInt,      // s[a] = s[b] + s[c], both int, 32-bit wrap
    SubInt,      // s[a] = s[b] - s[c]
    MulInt,      // s[a] = s[b] * s[c]
    AddIntK,     // s[a] = s[b] + k, s[b] and k int
    LessInt,     // s[a] = s[b] < s[c], both int
    LessIntK,    // s[a] = s[b] < k
    Compute,     // s[a] = s[b] `op` s[c] computed in `kind` (errors at [begin, end))
    Unary,       // s[a] = `unary` s[b], s[b] of kind `k.type`, result of kind `kind`
    IncDec,      // s[b] steps by one (`op` Add or Sub) in kind `kind`; s[a] (unless a < 0)
                 // the value before (`c` 0) or after (`c` 1)
    Jump,        // go on at a
    JumpIfNot,   // go on at a when s[b] is zero
    JumpIf,      // go on at a when s[b] is not zero
    Pass,        // a loop's pass ends: the host's continue function may be asked
    Call,        // s[a] = the script function of `call` on s[b .. b + c); a < 0: no result;
                 // in an action, `kind` = the slots its frame has from b on (at most 255)
    ReadName,    // s[a] = the number of `name`, a variable of the scope chain
    StoreName,   // `name` = s[c] (`b` 0), or `name` `op`= s[c] in kind `kind` (`b` 1);
                 // s[a] (unless a < 0) = the number stored
    StepName,    // `name` steps by one as IncDec does; s[a] (unless a < 0) as IncDec
    Return,      // the result is s[a] as kind `kind`
    ReturnNone,  // the result is the result kind's default
    // Texts: `t` is the frame's texts, `texts` the code's constants.
    TextConst,       // t[a] = texts[b]
    TextClear,       // t[a] = the empty text
    TextMove,        // t[a] = t[b]
    TextAppend,      // t[a] += t[b] (a text too long: error at [begin, end))
    TextAppendK,     // t[a] += texts[b]
    CallText,        // t[a] = the str result of `call` on s[b .. b + c)
    ReturnText,      // the result is t[a]
    ReturnCallText,  // the result is the str result of `call` on s[b .. b + c)
    // Output of one `out <<` (errors at [begin, end)).
    OutOpen,   // the statement starts: its stream is looked up
    OutConst,  // writes texts[b]
    OutText,   // writes t[b]
    OutToken,  // writes the last token's text (`node`'s without a state)
    OutLine,   // writes a line end
    OutNum,    // writes s[b] as `kind` says: 0 char, 1 float, 2 double, 3 int, 4 unsigned
    // A subtree that the compiler leaves to the tree, evaluated in the run's scope.
    TreeRun,        // `node` for its effect
    TreeNum,        // s[a] = `node`'s number
    TreeText,       // t[a] = `node`'s text
    TextSize,       // s[a] = the length of t[b] (unsigned)
    TextEmpty,      // s[a] = whether t[b] is empty
    StoreNameText,  // the str `name` = t[c] (`b` 0) or += t[c] (`b` 1); t[a] (unless a < 0)
                    // = the text stored
    ElementMethod,  // s[a] = `size()` (`c` 0), `empty()` (1) or `back()` (2) of the container
                    // `name` as kind `kind`; `node`, the method call, where the binding fails
    ElementChange,  // the vector `name` (of type `kind`) takes k at its end (`c` 0) or drops
                    // its last element (1); `node`, the method call, runs as the tree's where
                    // the binding fails
    ReturnAction,   // an action's `return` ends it and hands the grammar: nothing (`c` 0),
                    // s[a] as kind `kind` (1), t[a] (2) or the value of `node` as kind
                    // `kind`, evaluated as the tree does (3)
    ReadNameText,   // t[a] = the text of `name`, a str variable of the scope chain
    Member,         // the action's scope holds a member named texts[b], const when `c` is 1,
                    // with the number s[a] of kind `kind` now and, when `unary` is 1 (a later
                    // operation may change the slot), its last number when the action ends
    ElementAssign,  // the number at index s[b] of the vector `name` = s[c] (`unary` 0) or
                    // `op`= s[c] in kind `kind` (`unary` 1), stored as kind `k.type`; s[a]
                    // (unless a < 0) = the number stored; `node`, the subscript, places the
                    // range and kind errors as the tree's subscript does
    AddUIntK,       // s[a] = s[b] + k, s[b] and k unsigned int, 32-bit wrap
    CompareText,    // s[a] = t[b] `op` t[c] (texts[c] when `unary` is 1), a bool, the bytes
                    // compared as unsigned
    CallWithTexts,  // the script function of `call` on s[b .. b + c), where each argument
                    // whose bit i is set in k.i is the text t[b + i] instead, each whose
                    // bit kTextCallArguments + i is set is the slot s[b + i] names, passed
                    // by reference, and each whose bit 2 * kTextCallArguments + i is set
                    // is the variable of the scope chain its name finds, shared with a
                    // const reference parameter (as is the element at index s[b + i] of
                    // the vector `name`, `node` its subscript, for the one argument whose
                    // bit 3 * kTextCallArguments + i is set, and the value of the frame of
                    // values at the address s[b + i] holds for each whose bit
                    // 4 * kTextCallArguments + i is set): its result into s[a] (`kind`
                    // 0; none when a < 0) or t[a] (`kind` 1)
    // The token's text and the containers of top-level variables. Each
    // container operation finds `name`'s variable as the tree's name does
    // (its binding where it serves, else through the scope chain) when it
    // runs, so a container a call changed or replaced is read as it is now.
    TokenText,          // t[a] = the last token's text (`xState.str()`); `node`, the call,
                        // raises the tree's error where the run has no parse state
    ElementClear,       // the container `name` is emptied
    ElementPush,        // the vector `name` takes at its end s[b] as kind `kind` (`c` 0),
                        // t[b] (`c` 1) or texts[b] (`c` 2)
    ElementRead,        // s[a] as kind `kind` (`c` 0) or t[a] (`c` 1) = the element at index
                        // s[b] of the vector `name`; `node`, the subscript, places the range error
    ElementAssignText,  // the text at index s[b] of the vector `name` = t[c] (`unary` 0) or
                        // += t[c] (`unary` 1); t[a] (unless a < 0) = the text stored; `node`,
                        // the subscript, places the range and kind errors as the tree's does
    ForgetHandles,      // s[a .. a + b), the frame's handles on vectors, hold none
    // Methods of texts read from slots, with the tree's positions and errors
    // (an index past the end at [begin, end)); a position slot holds a number
    // of any kind, `k.i` the slot of the count or -1 for the rest of the text.
    TextSubstr,  // t[a] = t[b].substr(s[c], count)
    TextFind,    // s[a] = where t[b] holds the text t[c] (`unary` 0), texts[c] (1) or the
                 // character s[c] (2) from s[k.i] on (0 when k.i < 0), searched backwards
                 // when `kind` is 1; an unsigned number, all ones when not found
    TextErase,   // t[b].erase(s[c], count)
    // A declaration of a value of another kind (a format, a node, a document
    // node, a container): `node`, the declaration, runs as the tree's in the
    // activation's frame of values (its slot a), with the locals of list `c` - 1
    // of the spilled ones handed over as for a piece left to the tree.
    TreeDecl,
    // Formats, built-ins and questions to the parse state, with the tree's
    // order and errors (at [begin, end)); `v` is the activation's frame of
    // values, where a format its text declared lives (TreeDecl).
    FormatFeed,  // the format v[a] takes s[b] (`c` 0, a number of kind `kind`) or t[b] (`c` 1)
    FormatText,  // the text of the format v[a] into t[b] (`c` 0) or written out (`c` 1)
    Builtin,     // `node`, a call of stoi, stod, itos, dtos or a path or file function, on
                 // s[b] (itos, dtos) or t[b] (and t[b + 1] for a second text): its number,
                 // as kind `kind`, into s[a] (`c` 0) or its text into t[a] (`c` 1)
    StateQuery,  // `node`, a method of `xState` that changes nothing, on argument i in
                 // s[b + i] or t[b + i] as its parameter's kind says: its number, as kind
                 // `kind`, into s[a] (`c` 0) or its text into t[a] (`c` 1)
    // Elements of the map variable `name` under the key t[b] (a default
    // element made where there is none), found as ElementRead finds a vector;
    // `node` is the subscript, whose place the kind errors name.
    MapRead,        // s[a] as kind `kind` (`c` 0) or t[a] (`c` 1) = the element
    MapAssign,      // the number element = s[c] (`unary` 0) or `op`= s[c] in kind `kind`
                    // (`unary` 1), stored as kind `k.type`; s[a] (unless a < 0) = it
    MapAssignText,  // the text element = t[c] (`unary` 0) or += t[c] (`unary` 1); t[a]
                    // (unless a < 0) = it
    // A change of the str local t[b] by `unary`: 'r' replace(s[c], s[k.i], t[a]),
    // 'i' insert(s[c], t[a]), 'a' append(t[a]) or 'c' clear(), with the tree's
    // range and size errors.
    TextChange,
    // Declarations at the top level of an action and the calls that share
    // variables with the callee.
    MemberText,  // the action's scope holds a str member named texts[b], const when `c` is
                 // 1, with the text t[a] now and, when `unary` is 1 (a later operation may
                 // change the slot), the slot's last text when the action ends
    // Around an operation that may reach a value a reference parameter is
    // bound to (a name of the scope chain, a call, a piece of the tree), in
    // code run with its references as slots (RunWithReferences).
    RefsOut,  // each value a non-const reference is bound to takes its slot's number or text
    RefsIn,   // each reference's slot takes its bound value's number or text again
    // Containers the text declared, in the running activation's frame of
    // values at the slot k.i (`name` is the local's name): each as the
    // operation on a variable's container it is named after, with the same
    // fields (but k.i) and errors, on that container as it is when it runs.
    LocalMethod,      // as ElementMethod
    LocalClear,       // as ElementClear
    LocalPush,        // as ElementPush
    LocalRead,        // as ElementRead
    LocalAssign,      // as ElementAssign
    LocalAssignText,  // as ElementAssignText
    // The container `name` (the frame of values' at k.i when `a` is 1)
    // takes the elements of the container `node` names (the frame of
    // values' at b when `c` is 1), as the tree's assignment of a whole
    // container finds the two and raises its error at [begin, end).
    ContainerAssign,
    // Maps the text declared, as LocalRead finds a vector: each as the
    // operation on a map variable it is named after.
    LocalMapRead,        // as MapRead
    LocalMapAssign,      // as MapAssign
    LocalMapAssignText,  // as MapAssignText
    // Values of other kinds made and used without the tree, in the running
    // activation's frame of values `v`.
    // The declaration of v[a] of kind `kind` (a format, a node, a document
    // node, a container), const when `unary` is 1: a new default value (`c`
    // 0), a copy of v[b] (1), a format of the text t[b] (2), v[a] itself
    // made a copy (3), a copy of the variable `name` of the scope chain (4)
    // or of a copy of the format v[b] (5), each copy converted as the tree's
    // declaration copies its first value (errors at [begin, end)); a
    // top-level declaration's member named texts[k.i] too (k.i >= 0).
    DeclValue,
    // `node`, a method of a document node or of `xState`'s document
    // (`AddChild`, `SetText`, `GetRootNode`, `WriteDocument`, ...) on `unary`
    // text arguments t[b ...], called on v[k.i] (`c` 0), `xState` (1),
    // v[k.i] given up after the call (2, a call's node) or the variable
    // `name` of the scope chain (3): its result, of kind
    // `kind`, into s[a], t[a] or v[a] (a dnode); none when a < 0.
    DocumentCall,
    // s[a] = the address of v[b], a value the text declared that a call
    // shares with a reference parameter (CallWithTexts).
    ValueAddress,
    // `node`, an operation of a node (`setLabel`, `addChildLast`, `label`,
    // `childCount`, ...) on `unary` arguments, each in t[b + i] or s[b + i]
    // as its parameter's kind says, called on the node of v[k.i] itself: its
    // number, as kind `kind`, into s[a] or its text into t[a]; none when
    // a < 0.
    NodeCall,
};

struct SSlotOp {
    ESlotOp code = ESlotOp::Const;
    EOp op{};          // Compute, IncDec
    uint8_t kind = 0;  // the kind of the result (or of the computation, for Compute)
    char unary = 0;    // Unary: '+', '-', '!' or '~'
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t begin = 0;  // byte offsets of the construct, for errors
    int32_t end = 0;
    // ElementMethod, ElementChange and ElementAssign: the slot that holds,
    // once an operation found it, the vector `name` reaches, until the code
    // runs other code (ForgetHandles); -1: none; -2 - slot: the slot, which
    // the operation, the first to take it, writes without reading it first.
    int32_t handle = -1;
    SNum k{};               // the constant
    CCall* call = nullptr;  // Call: the call node, borrowed from the body's tree
    CName* name = nullptr;  // ReadName, StoreName, StepName: the name node, borrowed
    CNode* node = nullptr;  // OutToken and the tree operations: the subtree, borrowed
};

class CSlotCode {
public:
    // The compiled form of a body checked as a function (CBody::CheckAsFunction)
    // with `parameters` (their kinds) as its first slots, `slots`
    // slots of its own in all and the result kind `result`; null when the
    // body uses a construct that is not compiled.
    static std::unique_ptr<CSlotCode> Compile(const std::vector<StatementPtr>& statements,
                                              const std::vector<uint8_t>& parameters, int32_t slots,
                                              uint8_t result);
    // The compiled form of a code text checked as one (CBody::CheckTypes)
    // with `slots` slots; null when it uses a construct not compiled.
    static std::unique_ptr<CSlotCode> CompileAction(const std::vector<StatementPtr>& statements,
                                                    int32_t slots);

    // The compiled form of an expression text checked as one (CExprRoot,
    // or a parameter's default), whose value, a number converted to `type`
    // or a text, RunReturningAction hands back; null, with the reason in
    // `reason` (when not null), where the tree's value is a variable, the
    // kinds do not fit or a construct does not compile.
    static std::unique_ptr<CSlotCode> CompileExpression(CNode& expression, uint8_t type,
                                                        std::string* reason);
    // Whether no operation reads the scope the code runs in (no name, call
    // or piece of the tree): its value is the same in every scope.
    bool NamesNothing() const;

    // Why Compile (`action` false) or CompileAction (true) on these
    // arguments gives null, as a reader of a listing acts on it: the first
    // construct that refused ("another construct" where it did not name
    // itself); empty when the text compiles. For tests and notes, which ask
    // it of the bodies that stay trees (ListTreeBody).
    static std::string WhyNotCompiled(const std::vector<StatementPtr>& statements,
                                      const std::vector<uint8_t>& parameters, int32_t slots,
                                      uint8_t result, bool action);

    // Runs the code on one number per parameter (converted here to the
    // parameters' kinds); answers the result (of the result kind; for a
    // `void` function, nothing a caller reads). A str result goes to
    // `text`, which a function of that result kind always gives. Calls
    // from the code run one C++ frame deeper, under their own call guards.
    SNum Run(CInterpreterCore& core, const SNum* arguments, std::string* text = nullptr);
    // Run for code with str parameters: `texts` holds, at each str
    // parameter's index, its text (the other entries are not read).
    SNum RunWithTexts(CInterpreterCore& core, const SNum* arguments,
                      const std::string* const* texts, std::string* text);
    // Whether a parameter is a str (its argument goes to RunWithTexts).
    bool TakesTexts() const { return !m_textParameters.empty(); }
    // Run for code with parameters of other kinds (a container, a node, a
    // dnode): `values` holds, at each such parameter's index, the variable
    // the call bound to it (a copy, or the caller's value shared by a
    // reference), which the activation's frame of values takes; the other
    // entries are not read, and `texts` is as for RunWithTexts (or null).
    SNum RunWithValues(CInterpreterCore& core, const SNum* arguments,
                       const std::string* const* texts, const itp::CVariable* values,
                       std::string* text);
    // Whether a parameter is of another kind (its argument goes to RunWithValues).
    bool TakesValues() const { return !m_valueParameters.empty(); }
    // Run for code with reference parameters: `references.places` holds, at
    // each non-const reference parameter's index, the value it is bound to
    // (null elsewhere), which takes the slot's last number or text when the
    // run ends, an error included. Only for code that KeepsToItsFrame() or
    // whose operations that reach outside are bracketed (BracketReferences),
    // called with no two places the same value: the slot then stands for
    // the value, as nothing else reads or writes it while the slot holds it.
    // `references.bound` holds, at each reference parameter's index, the
    // value it is bound to, const ones included (null where a reference is
    // bound to a temporary), which RefsIn reads again.
    struct SReferences;
    SNum RunWithReferences(CInterpreterCore& core, const SNum* arguments,
                           const std::string* const* texts, std::string* text,
                           SReferences references);
    // Whether no operation can reach a variable outside the frame (a name
    // of the scope chain, a call, a piece of the tree naming either).
    bool KeepsToItsFrame() const;
    // For code that does not KeepsToItsFrame and has reference parameters:
    // puts RefsOut before and RefsIn after each operation that may reach
    // outside the frame, so that what it reads of a bound value is the
    // slot's last and what it writes the slot reads again. False, with
    // nothing changed, for code whose declarations make values of other
    // kinds (their frame is not run with references).
    bool BracketReferences();
    // Whether a piece left to the tree reads locals (RunSpilledTree), which
    // it takes over and gives back at every run.
    bool SpillsLocals() const { return !m_spills.empty(); }
    // Notes that a parameter is a non-const reference: calls bind it
    // through RunWithReferences only (TakesArguments is false).
    void MarkWritesBack() { m_writesBack = true; }
    // Runs an action's code with `scope` as the scope its names resolve in.
    void RunAction(CInterpreterCore& core, itp::CScopeBase* scope);
    // RunAction for code that Returns(): true when a `return` ended it, its
    // value (the void value for a bare `return`) then in `returned`.
    bool RunReturningAction(CInterpreterCore& core, itp::CScopeBase* scope,
                            itp::CVariable& returned);
    // Whether the code has a `return` (an action's, which hands a value
    // back) or a declaration whose member takes its slot's last number when
    // the code ends (a later operation may change the slot): it runs
    // through RunReturningAction.
    bool Returns() const { return m_returns; }
    // A member an action's top-level declaration made, and its number slot.
    struct SMember {
        itp::CVariable variable;
        SNum* number;                 // the number slot, or null for a text member
        std::string* text = nullptr;  // the text slot of a str member
    };
    // The references of the activation running in the frame `frame` with
    // its references as slots (RunWithReferences): where their values are,
    // and whether the bound values hold the last ones (after a RefsOut)
    // rather than the slots, so that the call's end writes back only slots
    // that are in step.
    struct SReferences {
        itp::CValueBase* const* places = nullptr;
        itp::CValueBase* const* bound = nullptr;
        const SNum* frame = nullptr;
        std::size_t count = 0;  // entries of `places` and `bound`
        bool out = false;
    };

    // Run for a caller that read the arguments, one per parameter, into
    // the first slots of `frame`, a frame of kFrameOnStack slots on its own
    // stack: they are converted in place and the code runs there. Only for
    // code whose FitsCallersFrame().
    SNum RunInFrame(CInterpreterCore& core, SNum* frame)
    {
        return Execute(core, frame, frame, nullptr, nullptr);
    }
    bool FitsCallersFrame() const { return m_frameSize <= kFrameOnStack; }
    // The slots a frame of this code has.
    int32_t FrameSize() const { return m_frameSize; }
    // Whether the code can run in a frame that starts at `frame`, where a
    // caller running on the core's slot stack wrote the arguments, one per
    // parameter: the frame must lie on that stack with room for all its
    // slots.
    bool FitsAt(const CInterpreterCore& core, const SNum* frame) const;
    // The slots a frame on a caller's stack has (RunInFrame).
    static constexpr int32_t kFrameOnStack = 16;
    // The most arguments a call with texts among them passes from slot code
    // (CallWithTexts: two bits each, their texts' places on the stack).
    static constexpr std::size_t kTextCallArguments = 8;

    // Whether a call of `count` arguments, those whose bit is set in
    // `texts` a str and the others numbers, binds each to a parameter of
    // its own kind of value (a str parameter to a text).
    bool TakesArguments(std::size_t count, uint64_t texts) const;
    std::size_t ParameterCount() const { return m_parameters.size(); }
    // The kind of the parameter at `index` (< ParameterCount()).
    uint8_t ParameterKind(std::size_t index) const { return m_parameters[index]; }
    // Whether every operation works on numbers in the frame or in named
    // variables (no text, output or subtree left to the tree, and no call
    // unless `calls`: a call with number arguments and a number result, or
    // none, counts then).
    bool OnlyNumbersAndNames(bool calls = false) const;
    // Whether the code is one `out <<` of constants, the token's text and
    // line ends: RunAction runs it without the loop.
    bool OnlyWrites() const { return m_onlyWrites; }
    // Whether the code is one `out <<` whose items are constants, the
    // token's text, line ends and calls of str functions on numbers.
    bool WritesCalls() const;
    // Whether an operation calls a script function with text arguments or
    // compares texts, which the tree does with a list of arguments or
    // texts read through their nodes.
    bool CallsWithTexts() const;
    // Whether the code reads the token's text or changes a container or
    // its text elements (`v.clear()`, `v.push_back(e)`, `v[i] = e`), with
    // no operation but those, constants and indexes computed from sizes:
    // the tree builds a list of arguments or a text for each.
    bool ChangesContainers() const;
    // RunAction for code that OnlyWrites.
    void RunWrites(CInterpreterCore& core, itp::CScopeBase* scope);
    // A local that a piece left to the tree reads: the tree runs it with
    // the local in a frame of its own, handed back when it ends.
    struct SSpilled {
        int32_t slot = 0;
        bool text = false;     // a text slot, else a number slot
        bool isConst = false;  // declared const
    };
    // The operations one per line, "3: AddInt 2 0 1" (for tests and notes).
    std::string Listing() const;
    // Adds to the list a test asked for (ivalrun_ListTreePieces) one line
    // "piece: `text`" per piece left to the tree (a declaration the tree
    // runs included), the piece read from `text`, the code's text, and
    // folded as ListTreeBody folds it.
    void ListTreePieces(const std::string& text) const;

private:
    CSlotCode() = default;
    // Compile and CompileAction (`action`: a code text's, whose `return` hands the grammar a
    // value); `values` are the slots of the parameters of other kinds, which live in
    // the frame of values as the values the text declares do.
    static std::unique_ptr<CSlotCode> Build(const std::vector<StatementPtr>& statements,
                                            const std::vector<uint8_t>& parameters, int32_t slots,
                                            uint8_t result, bool action,
                                            const std::vector<int32_t>& values = {});
    // The frame of the activation just counted in m_active, when it is too
    // large for the C++ stack.
    SNum* HeapFrame();
    // Runs the operations in the frame `s`; `text` takes a str result,
    // `scope` is where names resolve (null: the class scope).
    SNum Execute(CInterpreterCore& core, const SNum* arguments, SNum* s, std::string* text,
                 itp::CScopeBase* scope);

    // The Call operation `op` of code running in the frame `s` (`scope` as
    // for Execute): a callee whose compiled code gives a number runs with
    // its frame where the arguments are, s[b] on; any other goes the
    // general way.
    [[gnu::noinline]] static void RunCall(const SSlotOp& op, CInterpreterCore& core,
                                          itp::CScopeBase* scope, SNum* s);
    // CallText into t[a], ReturnCallText into `*t` (the result's place):
    // the callee kept while its name still names it runs with no lookup.
    [[gnu::noinline]] static void RunCallText(const SSlotOp& op, CInterpreterCore& core,
                                              itp::CScopeBase* scope, SNum* s, std::string* t);
    // CallWithTexts of code running in the frame `s` with the texts `t`.
    // `references`: those of the activation running in `s`, or null.
    [[gnu::noinline]] static void RunCallWithTexts(const SSlotOp& op, CInterpreterCore& core,
                                                   itp::CScopeBase* scope, SNum* s, std::string* t,
                                                   const SReferences* references);
    // RunCallWithTexts for a call with reference arguments, slots of the
    // caller's text: the general call, each slot shared with the callee as
    // a value of its own while it runs.
    // A slot that is a reference parameter of the running activation
    // (`references`) passes the value it is bound to itself.
    [[gnu::noinline]] static void RunCallWithReferences(const SSlotOp& op, CInterpreterCore& core,
                                                        itp::CScopeBase* scope, SNum* s,
                                                        std::string* t,
                                                        const SReferences* references);
    // A tree operation (TreeRun, TreeNum, TreeText) whose piece reads
    // locals: the locals of its list `c` - 1 of m_spills go over to a frame
    // of the tree's around it (CSpilledFrame).
    [[gnu::noinline]] void RunSpilledTree(const SSlotOp& op, CInterpreterCore& core,
                                          itp::CScopeBase* scope, SNum* s, std::string* t);
    // FormatFeed and FormatText, on the running activation's frame of values.
    [[gnu::noinline]] void RunFormat(const SSlotOp& op, CInterpreterCore& core, const SNum* s,
                                     std::string* t);
    // Gives each handle of `ops` (indexes from 0, `count` of them) that
    // more than one operation uses its slot above the frame's `frameSize`
    // ones (the others none), and makes every handle hold none where the
    // code starts and after each operation that runs other code or
    // declares a member (ForgetHandles), the jumps moved to match; answers
    // the slots it added.
    static int32_t PlaceHandles(std::vector<SSlotOp>& ops, int32_t count, int32_t frameSize);
    // Marks each Member of `ops` whose slot a later operation may change
    // (`unary` 1: the run lists it and gives it the slot's last number when
    // the action ends); whether there is one.
    static bool ListChangedMembers(std::vector<SSlotOp>& ops);
    // The operations on containers the text declared (LocalMethod ...
    // LocalAssignText, LocalMapRead ... LocalMapAssignText), on the running
    // activation's frame of values, and ContainerAssign.
    [[gnu::noinline]] void RunLocalContainer(const SSlotOp& op, CInterpreterCore& core,
                                             itp::CScopeBase* scope, SNum* s, std::string* t);
    // DeclValue, DocumentCall, ValueAddress and NodeCall, on the running
    // activation's frame of values.
    [[gnu::noinline]] void RunValueOp(const SSlotOp& op, CInterpreterCore& core,
                                      itp::CScopeBase* scope, SNum* s, std::string* t);
    // RunAction in the frame `s`.
    void RunActionIn(CInterpreterCore& core, SNum* s, itp::CScopeBase* scope);
    // RunActionIn for code without text slots.
    [[gnu::noinline]] void RunNumberAction(CInterpreterCore& core, SNum* s, itp::CScopeBase* scope);
    // Member: the member into the scope and the running action's list.
    [[gnu::noinline]] void DeclareMember(const SSlotOp& op, CInterpreterCore& core,
                                         itp::CScopeBase* scope, SNum* s);
    // MemberText: the str member into the scope and, when listed, the list.
    [[gnu::noinline]] void DeclareTextMember(const SSlotOp& op, CInterpreterCore& core,
                                             itp::CScopeBase* scope, std::string* t);
    // ReturnAction: the value into the running action's `returned`.
    [[gnu::noinline]] void ReturnFromAction(const SSlotOp& op, CInterpreterCore& core,
                                            itp::CScopeBase* scope, const SNum* s,
                                            const std::string* t);
    // The texts of the activation just entered (m_textsActive), made at its
    // first use at this depth, with the text arguments bound.
    [[gnu::always_inline]] inline std::string* ActiveTexts();
    // ActiveTexts at a depth not met before or with text arguments to bind.
    [[gnu::noinline]] std::string* NewActiveTexts();
    // Execute for code with text slots: the activation's texts, then the loop.
    SNum ExecuteWithTexts(CInterpreterCore& core, SNum* s, std::string* text,
                          itp::CScopeBase* scope);
    // The loop of an activation whose declarations make values of other
    // kinds, which it gives up when it ends.
    [[gnu::noinline]] SNum LoopWithValues(CInterpreterCore& core, SNum* s, std::string* t,
                                          std::string* text, itp::CScopeBase* scope);
    // RunWithReferences in the frame `s`.
    // (`references` holds where the values are; its frame is set here).
    SNum ExecuteWithReferences(CInterpreterCore& core, const SNum* arguments, SNum* s,
                               std::string* text, SReferences& references);
    // RefsOut (`out`) or RefsIn of the activation running in the frame `s`.
    [[gnu::noinline]] void MoveReferences(bool out, SNum* s, std::string* t);
    bool IsTextParameter(std::size_t index) const;
    // The loop, with `t` the activation's texts (m_noTexts when the code has none);
    // inline in each of its callers, as the call of a number function runs
    // nothing else.
    [[gnu::always_inline]] inline SNum Loop(CInterpreterCore& core, SNum* s, std::string* t,
                                            std::string* text, itp::CScopeBase* scope);

    std::vector<SSlotOp> m_ops;
    std::vector<std::string> m_texts;  // the texts of the constants
    // Text frames by activation, kept with their buffers for the next
    // activation at that depth; `m_textsActive` counts those running.
    std::vector<std::unique_ptr<std::string[]>> m_textFrames;
    std::string* m_firstTexts = nullptr;  // m_textFrames' first, once made (ActiveTexts)
    int m_textsActive = 0;
    std::string m_noTexts;              // the text frame of code without text slots (never read)
    bool m_usesTexts = false;           // the code has text slots
    std::vector<uint8_t> m_parameters;  // the parameters' kinds
    int32_t m_frameSize = 0;            // slots: the text's own, then the temporaries
    uint8_t m_result = 0;               // the declared result kind
    // Frames of activations too large for the C++ stack, by activation,
    // kept for the next call at that depth; `m_active` counts those running.
    std::vector<std::unique_ptr<SNum[]>> m_frames;
    int m_active = 0;
    // Where the innermost running action's `return` puts its value (each
    // RunAction sets it for its own run and puts the caller's back).
    itp::CVariable* m_returned = nullptr;
    bool m_hasReturned = false;
    bool m_returns = false;     // an operation is ReturnAction or a listed Member
    bool m_listed = false;      // a Member is listed (ListChangedMembers)
    bool m_onlyWrites = false;  // see OnlyWrites
    bool m_soleWrite = false;   // it writes one constant or the token's text (RunWrites)
    bool m_writesBack = false;  // see MarkWritesBack
    // The members the running action declared (RunReturningAction's list),
    // and the room of an earlier run's list, taken by the next run.
    std::vector<SMember>* m_declared = nullptr;
    std::vector<SMember> m_memberSpare;
    // The value each str member (by its name's text index) had in the last
    // run: once nothing else holds it, its text's room is the next run's
    // slot's, as the tree's declaration reuses its value.
    std::vector<std::pair<int32_t, itp::CVariable>> m_keptTexts;
    // The locals each tree operation reading them hands over (RunSpilledTree),
    // and the frame of the tree's kept for them (made at the first such
    // run), in use while m_spilling.
    std::vector<std::vector<SSpilled>> m_spills;
    std::unique_ptr<itp::CVariable[]> m_spillFrame;
    bool m_spilling = false;
    // The slots of the values of other kinds that declarations make
    // (TreeDecl), and the frames of values by activation (counted as texts
    // are), which also hold the locals pieces of the tree take over; a
    // frame's values are given up when its activation ends.
    std::vector<int32_t> m_valueSlots;
    std::vector<std::unique_ptr<itp::CVariable[]>> m_valueFrames;
    // The frame of values of the activation just entered (m_textsActive).
    itp::CVariable* ActiveValues();
    // The str parameters' slots, and their texts for the run about to start.
    std::vector<int32_t> m_textParameters;
    const std::string* const* m_textArguments = nullptr;
    // The slots of the parameters of other kinds, and their bound variables
    // for the run about to start (taken by its frame of values).
    std::vector<int32_t> m_valueParameters;
    const itp::CVariable* m_valueArguments = nullptr;
    // The references of the innermost activation run with them (null: none).
    SReferences* m_references = nullptr;
};

// Whether compiled code holds a parameter of kind `kind` in its frame of
// values (a container, a node, a dnode).
bool IsParameterValue(uint8_t kind);

// Whether calls run a body's compiled form where it has one (the default)
// or its syntax tree; the tests compare the two. Not to be switched while a
// run is going on.
bool SlotCodeEnabled();
void EnableSlotCode(bool enabled);

// Whether a test asked for the list of bodies that stay trees
// (ivalrun_ListTreeBodies); a body's check then adds itself to it.
bool TreeBodiesListed();
// Adds "`reason`: `text`" to that list, the text's blanks and line ends
// each run folded to one blank; a line already there is not added again.
void ListTreeBody(const std::string& reason, const std::string& text);
// ListTreeBody into `list`.
void ListTreeBodyInto(std::vector<std::string>& list, const std::string& reason,
                      const std::string& text);
// Takes the lines of the body `text` off that list and off the list of
// pieces: a function's body is checked as a code text before its first
// call checks it as a function, and only the second check says how it runs.
void UnlistTreeBody(const std::string& text);
// Whether a test asked for the list of pieces that compiled bodies leave to
// the tree (ivalrun_ListTreePieces).
bool TreePiecesListed();

}  // namespace ival

namespace itp {
class CValueBase;
}

// Test-only entries of the plug-in (found with dlsym): `ival::EnableSlotCode`
// and `ival::SlotCodeEnabled`,
// and whether `function` (a script function's value) runs as slot code.
extern "C" __attribute__((visibility("default"))) void ivalrun_EnableSlotCode(bool enabled);
extern "C" __attribute__((visibility("default"))) bool ivalrun_SlotCodeEnabled();
// Test-only entry: from now on every body checked that stays a tree (an
// action, or a function at its first call) adds its line to `list`
// (ListTreeBody); null stops it. The list must outlive the listing.
extern "C" __attribute__((visibility("default"))) void ivalrun_ListTreeBodies(
    std::vector<std::string>* list);
// Test-only entry: from now on every body checked that compiles adds a line
// per piece it leaves to the tree to `list` (CSlotCode::ListTreePieces);
// null stops it. The list must outlive the listing.
extern "C" __attribute__((visibility("default"))) void ivalrun_ListTreePieces(
    std::vector<std::string>* list);
extern "C" __attribute__((visibility("default"))) bool ivalrun_HasSlotCode(
    itp::CValueBase* function);

// `CSlotCode`: a script function's body compiled once into one array of
// operations over the slots of a frame, run by one loop (a register
// machine). The syntax tree (syntax.h) stays the reference form: a body is
// compiled only when every construct in it is one the compiler knows, and
// runs as a tree otherwise; tests run both forms and compare them.
//
// What compiles today: bodies whose parameters are all numbers passed by
// value and whose result is a number or nothing, made of number locals,
// number variables of the scope chain (the project's elements: read and
// changed through the values the scopes hold),
// literals, the operators on numbers (`?:`, `&&`, `||`, assignments, `++`
// and `--` among them), blocks, `if`, the three loops, `break`, `continue`,
// `return` and calls of script functions whose arguments are all numbers.
// Invariants: a slot holds a number of its static kind once written (the
// parameters, then each declaration of the text, then temporaries); the
// code never reads a slot before writing it; a call goes through the
// callee's function value, so its guards, pass count and error names are
// the tree's. Owned by the `CBody` it was compiled from, whose nodes the
// call operations borrow. Not for code texts run in the engine's scopes
// (actions, conditions): those still run as trees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ivalrun/number.h"
#include "ivalrun/syntax.h"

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
    Call,        // s[a] = the script function of `call` on s[b .. b + c); a < 0: no result
    ReadName,    // s[a] = the number of `name`, a variable of the scope chain
    StoreName,   // `name` = s[c] (`b` 0), or `name` `op`= s[c] in kind `kind` (`b` 1);
                 // s[a] (unless a < 0) = the number stored
    StepName,    // `name` steps by one as IncDec does; s[a] (unless a < 0) as IncDec
    Return,      // the result is s[a] as kind `kind`
    ReturnNone,  // the result is the result kind's default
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
    SNum k{};               // the constant
    CCall* call = nullptr;  // Call: the call node, borrowed from the body's tree
    CName* name = nullptr;  // ReadName, StoreName, StepName: the name node, borrowed
};

class CSlotCode {
public:
    // The compiled form of a body checked as a function (CBody::CheckAsFunction)
    // with `parameters` (their kinds, all numbers) as its first slots, `slots`
    // slots of its own in all and the result kind `result`; null when the
    // body uses a construct that is not compiled.
    static std::unique_ptr<CSlotCode> Compile(const std::vector<StatementPtr>& statements,
                                              const std::vector<uint8_t>& parameters, int32_t slots,
                                              uint8_t result);

    // Runs the code on one number per parameter (converted here to the
    // parameters' kinds); answers the result (of the result kind; for a
    // `void` function, nothing a caller reads). Calls from the code run
    // one C++ frame deeper, under their own call guards.
    SNum Run(CInterpreterCore& core, const SNum* arguments);

    // Run for a caller that read the arguments, one per parameter, into
    // the first slots of `frame`, a frame of kFrameOnStack slots on its own
    // stack: they are converted in place and the code runs there. Only for
    // code whose FitsCallersFrame().
    SNum RunInFrame(CInterpreterCore& core, SNum* frame) { return Execute(core, frame, frame); }
    bool FitsCallersFrame() const { return m_frameSize <= kFrameOnStack; }
    // The slots a frame on a caller's stack has (RunInFrame).
    static constexpr int32_t kFrameOnStack = 16;

    std::size_t ParameterCount() const { return m_parameters.size(); }
    // The operations one per line, "3: AddInt 2 0 1" (for tests and notes).
    std::string Listing() const;

private:
    CSlotCode() = default;
    // The frame of the activation just counted in m_active, when it is too
    // large for the C++ stack.
    SNum* HeapFrame();
    // Runs the operations in the frame `s`.
    SNum Execute(CInterpreterCore& core, const SNum* arguments, SNum* s);

    std::vector<SSlotOp> m_ops;
    std::vector<uint8_t> m_parameters;  // the parameters' kinds
    int32_t m_frameSize = 0;            // slots: the text's own, then the temporaries
    uint8_t m_result = 0;               // the declared result kind
    // Frames of activations too large for the C++ stack, by activation,
    // kept for the next call at that depth; `m_active` counts those running.
    std::vector<std::unique_ptr<SNum[]>> m_frames;
    int m_active = 0;
};

// Whether calls run a body's compiled form where it has one (the default)
// or its syntax tree; the tests compare the two. Not to be switched while a
// run is going on.
bool SlotCodeEnabled();
void EnableSlotCode(bool enabled);

}  // namespace ival

namespace itp {
class CValueBase;
}

// Test-only entries of the plug-in (found with dlsym): `ival::EnableSlotCode`
// and `ival::SlotCodeEnabled`,
// and whether `function` (a script function's value) runs as slot code.
extern "C" __attribute__((visibility("default"))) void ivalrun_EnableSlotCode(bool enabled);
extern "C" __attribute__((visibility("default"))) bool ivalrun_SlotCodeEnabled();
extern "C" __attribute__((visibility("default"))) bool ivalrun_HasSlotCode(
    itp::CValueBase* function);

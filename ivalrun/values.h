// The value kinds of the script language: numbers, `str`, `node`, `void`,
// script functions and type-only placeholders, all derived from
// `itp::CValueBase` through `CValueDefaults`.
//
// Every value is a heap object shared by `itp::CVariable` handles, in
// whichever library they live. Assignment changes a value in place, so every
// handle sharing it sees the change; a copy (by-value parameter, returned
// value) is a new value. `CNumValue` holds all seven numeric kinds, its
// number canonical for its type code (32-bit wrap, float rounding).
// `CNodeValue` holds one node handle: assigning rebinds it and a copy is a
// second handle on the same tree. `CTypeValue` only carries a type code, for
// the checker where no real value exists (unimplemented kinds, the state
// before a run).
// Not the evaluator: these are the operators as the engine sees them; script
// trees use the fast paths of syntax.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "ivalrun/nodemethods.h"
#include "ivalrun/number.h"
#include "ivalrun/syntax.h"
#include "ivalrun/valuedefaults.h"

namespace itp {
class CExpression;
}
namespace morva {
template <class C>
class CMV_ParseStateAbs;
}

namespace ival {

class CBody;
class CParamDecl;
class CInterpreterCore;
struct SArgument;
struct SArguments;

// A number of one of the numeric kinds.
class CNumValue final : public CValueDefaults {
public:
    explicit CNumValue(SNum number) : m_num(number) {}
    CValueBase* Clone() const override { return new CNumValue(m_num); }
    uint8_t GetType() const override { return m_num.type; }
    std::string AsString() const override;
    int32_t AsInteger() const override;
    uint32_t AsUnsignedInt() const override;
    double AsDouble() const override;
    bool AsBoolean() const override;
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override;
    itp::CVariable OperatorEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorNotEqual(const itp::CVariable& other) override;
    std::ostream& operator<<(std::ostream& out) override;

    SNum m_num;  // canonical for its kind (number.h)
};

// A byte string.
class CStrValue final : public CValueDefaults {
public:
    CStrValue() = default;
    explicit CStrValue(std::string text) : m_text(std::move(text)) {}
    CValueBase* Clone() const override { return new CStrValue(m_text); }
    uint8_t GetType() const override;
    std::string AsString() const override { return m_text; }
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override;
    itp::CVariable OperatorPlus(const itp::CVariable& other) override;
    itp::CVariable OperatorEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorNotEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorLess(const itp::CVariable& other) override;
    std::ostream& operator<<(std::ostream& out) override;

    std::string m_text;  // Windows-1252 bytes
};

// A handle on a node of a shared tree (`node`).
class CNodeValue final : public CValueDefaults {
public:
    CNodeValue() = default;
    explicit CNodeValue(const ScriptNode& node) : m_node(node) {}
    CValueBase* Clone() const override { return new CNodeValue(m_node); }
    uint8_t GetType() const override { return kNode; }
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override;
    itp::CVariable OperatorEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorNotEqual(const itp::CVariable& other) override;

    ScriptNode m_node;  // a new empty node unless given one

private:
    // The node `other` holds; error 22 for `operation` on other values.
    const ScriptNode& Operand(const char* operation, const itp::CVariable& other) const;
};

// The result of code that returns nothing.
class CVoidValue final : public CValueDefaults {
public:
    CValueBase* Clone() const override { return new CVoidValue(); }
    uint8_t GetType() const override;
};

// A value that only stands for its type; every operation is the base's error.
class CTypeValue final : public CValueDefaults {
public:
    explicit CTypeValue(uint8_t type) : m_type(type) {}
    CValueBase* Clone() const override { return new CTypeValue(m_type); }
    uint8_t GetType() const override { return m_type; }

private:
    uint8_t m_type;  // the type code it stands for
};

// The run's parse state as script code sees it (`xState`); borrowed.
class CStateValue final : public CValueDefaults {
public:
    explicit CStateValue(morva::CMV_ParseStateAbs<char>* state) : m_state(state) {}
    CValueBase* Clone() const override { return new CStateValue(m_state); }
    uint8_t GetType() const override { return kState; }
    morva::CMV_ParseStateAbs<char>* GetState() const { return m_state; }

private:
    morva::CMV_ParseStateAbs<char>* m_state;  // the engine's, may be null before a run
};

// A script function defined by a function element: its signature and body.
// The declarations and the body belong to the engine's machine of the
// element; the class scope drops every function before the engine's trees
// may go away (InitInterpreter), so the borrowed pointers stay valid.
class CFunctionValue final : public CValueDefaults {
public:
    CFunctionValue(std::string name, uint8_t returnType, std::vector<itp::CExpression*> paramDecls,
                   itp::CExpression* body, CInterpreterCore& core);
    CValueBase* Clone() const override;
    uint8_t GetType() const override;
    // Runs the function in a new local scope under the class scope.
    itp::CVariable Call(itp::CScopeBase* scope, std::vector<itp::CVariable>& arguments) override;
    // Runs the function with `arguments` bound to its parameters; [begin, end)
    // is the call's text for errors.
    itp::CVariable Invoke(const std::vector<itp::CVariable>& arguments, int32_t begin, int32_t end);
    // Runs the function on the arguments a call in script code evaluated.
    // A result of a number kind is left in `*number` and a str result in
    // `*text` when the caller gives the place (nothing is returned then);
    // a result of any other kind, or one without a place, is returned.
    std::optional<itp::CVariable> Run(SArguments arguments, int32_t begin, int32_t end,
                                      SNum* number, std::string* text);
    // Whether RunNumbers serves a call with `count` arguments, all numbers
    // read by the call (see CBody::TakesNumbers).
    bool TakesNumbers(std::size_t count) const
    {
        return m_code != nullptr && m_code->TakesNumbers(count);
    }
    // Run for a call that TakesNumbers: one number per parameter.
    std::optional<itp::CVariable> RunNumbers(const SNum* numbers, int32_t begin, int32_t end,
                                             SNum* number, std::string* text);

    // Whether calls run the body's compiled form (slotcode.h).
    bool HasSlotCode() const;
    // The compiled form a call with `count` numbers runs (see
    // CBody::SlotCodeFor), or null.
    CSlotCode* SlotCodeFor(std::size_t count) const
    {
        return m_code != nullptr ? m_code->SlotCodeFor(count) : nullptr;
    }
    // The body when it is a code text, else null.
    const CBody* CodeBody() const { return m_code; }
    // Runs `code` (this function's SlotCodeFor the call) on one number per
    // parameter, as RunNumbers does, for a function whose result is a
    // number: answers the result, of the declared kind.
    SNum RunSlotCodeNumber(CSlotCode& code, const SNum* numbers, int32_t begin, int32_t end);
    // RunSlotCodeNumber for a function whose result is a str: the text
    // goes to `text`.
    void RunSlotCodeText(CSlotCode& code, const SNum* numbers, int32_t begin, int32_t end,
                         std::string& text);
    // RunSlotCodeNumber with the numbers read into the first slots of
    // `frame` (see CSlotCode::RunInFrame).
    SNum RunSlotCodeInFrame(CSlotCode& code, SNum* frame, int32_t begin, int32_t end);
    // RunNumbers for a call whose SlotCodeFor is `code`: the same guard,
    // pass count and result, with no run state of the tree's.
    std::optional<itp::CVariable> RunSlotCode(CSlotCode& code, const SNum* numbers, int32_t begin,
                                              int32_t end, SNum* number);
    const std::string& GetName() const { return m_name; }
    uint8_t GetReturnType() const { return m_returnType; }
    const std::vector<itp::CExpression*>& GetParamDecls() const { return m_paramDecls; }

private:
    // One call at [begin, end): the call guard, the pass count, the place
    // of the result, `body(run)`, the function's name on an error, and the
    // result handed back, as Run and RunNumbers share them.
    template <typename Body>
    std::optional<itp::CVariable> Call(int32_t begin, int32_t end, SNum* number, std::string* text,
                                       Body&& body);
    // The commonest ends of a run: a number or text `return` handed back
    // straight into the place the caller gave. False when Result must
    // make the result.
    bool PlacedResult(SRun& run, SNum* number, const std::string* text) const;
    // The result a run of the body left in `run` (`own` holds a text
    // returned where the caller gave no place), as Run hands it back.
    std::optional<itp::CVariable> Result(SRun& run, std::string& own, int32_t begin, SNum* number,
                                         std::string* text) const;

    std::string m_name;                           // the element's name
    uint8_t m_returnType;                         // declared return type code
    std::vector<itp::CExpression*> m_paramDecls;  // borrowed from the element's machine
    itp::CExpression* m_body;                     // borrowed; null for an empty body
    CBody* m_code;                                // m_body when it is a code text, else null
    CInterpreterCore& m_core;                     // the interpreter state (call depth, scope)
};

// A new value of `type` with its default (0, empty text, a new empty
// node); a `CTypeValue`
// for kinds without values of their own.
itp::CValueBase* MakeDefaultValue(uint8_t type);
// The number `source` holds converted to the numeric `type` (error 18 when
// it does not convert).
SNum ConvertedNumber(const itp::CVariable& source, uint8_t type, int32_t position);
// A new variable holding a copy of `source` converted to `type` (error 18
// when it does not convert).
itp::CVariable MakeConvertedCopy(const itp::CVariable& source, uint8_t type, int32_t position);

}  // namespace ival

// `CElementScript`: a script element of a project, script-language code that
// lives outside the productions: a global function, a global variable with
// its initialisation, or a function table.
//
// Stored form: exactly that of `CFunctionScript` under the class name
// "CElementScript"; nothing compiled is stored. Option bit 1 marks a variable
// (clear: a function), bit 2 a function table. In memory the element keeps
// whether its types have been checked, the callable machine that holds its
// compiled code and the code holder that splits its texts into interpreted
// and exported pieces and reports their faults on page 8. Both are made on
// first need and dropped by `Reset`, which the application runs before every
// compilation. Without a code holder the element has no parameter
// declaration and its interpreted code starts at offset 0.
// Faults in the user's code never throw here: they become diagnostics and
// the operation answers false. Parsing the definition before the
// declaration is a caller's error and throws.
// At every new start scope the engine drives the elements, each step over
// all of them before the next: ParseDeclaration, the name oracle's
// registration, ExecuteDeclaration, ParseDefinition, ExecuteFuncDef for
// functions, ExecuteFunTableInit or ExecuteVarInit for variables, and,
// unless the pieces are parsed one by one, CheckTypes in a block scope.
// Ownership: the project database's element map owns each element; the
// element owns its machine and code holder. Not a production: productions
// are graphs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"
#include "persistence/functionscript.h"
#include "project/scriptcode.h"

class CMemberFunctionImpl;
class CMVErrorData;
class CMVMachineCallable;

class CElementScript : public CFunctionScript {
public:
    static constexpr char kClassName[] = "CElementScript";
    // Option bit of a variable; clear for a function.
    static constexpr uint32_t kVariableBit = 1;
    // Option bit that, with `kVariableBit`, makes a variable a function table.
    static constexpr uint32_t kFunTableBit = 2;

    // Empty, not checked, no machine.
    CElementScript();
    CElementScript(const CElementScript&) = delete;
    CElementScript& operator=(const CElementScript&) = delete;
    ~CElementScript() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }

    // Option bit 2.
    bool IsFunTable() const;
    // Whether the interpreted (true) or exported (false) part of the
    // parameter declaration is not empty; false without a code holder.
    bool HasParameterDecl(bool interpretable) const;
    // Offset of the interpreted code in the element's text; 0 without a code holder.
    int32_t GetInterpreterCodeStart() const;
    // The machine's return-type code (0 none, 1 void, else the interpreter's
    // type code); 0 without a machine. The return-type text is
    // `CFunctionScript::GetReturntype`.
    int32_t GetReturntype() const;

    // Not checked, no machine, no code holder: ready for the next compilation.
    void Reset();

    // Separation of the three texts into interpreted and exported pieces; an
    // absent or empty text answers true and makes no code holder. False
    // after a fault, which is reported into `errors`.
    bool SeparateTextCode(CMVErrorData* errors);
    bool SeparateParamDeclCode(CMVErrorData* errors);
    bool SeparateReturnTypeCode(CMVErrorData* errors);

    // Parse into the machine (made if needed); `oracle` knows the project's
    // names. Without a code holder there is nothing to parse: true.
    bool ParseParamDecl(CItp_PStatePlugin* oracle);
    // Also marks the machine a const method or not, by `constMethod`.
    bool ParseReturnType(bool constMethod, CItp_PStatePlugin* oracle);
    // The parameter declaration and the return type; `constMethod` is the
    // project option "CreateConstProductions".
    void ParseDeclaration(CMVErrorData* errors, bool constMethod, CItp_PStatePlugin* oracle);
    // The body (or initialisation); marks the machine parsed when it parsed.
    // `pieces` parses the interpreted pieces one by one instead of the whole
    // interpreted text. Throws `CWhatError` "declarations not parsed" before
    // any `ParseDeclaration`.
    void ParseDefinition(CMVErrorData* errors, CItp_PStatePlugin* oracle, bool pieces);

    // Type checks, after parsing.
    bool DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name);
    // The body's result; `*ok` cleared after a type error. Without a code
    // holder an undefined variable, `*ok` untouched.
    itp::CVariable CheckBodyTypes(itp::CScopeBase* scope, const std::string& name, int32_t offset,
                                  bool* ok);
    // A value returned without a declared return type is allowed here.
    void CheckReturntype(const itp::CVariable& result, int32_t offset, const std::string& name);
    // True only when an earlier call already checked the types successfully;
    // a call that does the check answers false whatever it found (the
    // checked flag tells the outcome). Variables get no return-type check.
    bool CheckTypes(itp::CScopeBase* scope);

    // Execution in a scope; each does nothing without a machine.
    void ExecuteDeclaration(itp::CScopeBase* scope);
    void ExecuteFuncDef(itp::CScopeBase* scope);
    void ExecuteVarInit(itp::CScopeBase* scope);
    void ExecuteFunTableInit(itp::CScopeBase* scope);

    bool IsChecked() const { return m_checked; }
    CMVMachineCallable* GetMachine() const { return m_code.GetMachine(); }
    CMemberFunctionImpl* GetCodeHolder() const { return m_code.GetCodeHolder(); }

private:
    bool m_checked = false;  // the types have been checked successfully
    CScriptCode m_code;      // the machine and code holder, made on first need
};

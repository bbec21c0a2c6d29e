// `CMemberFunction`: the script code a token carries (its consequence text),
// made by the compile store for a production that names the token, bound to
// the terminal node that calls it.
//
// It is a function-like element built in memory from the token: its name,
// the token's consequence text as its text (the body), the parameter
// declaration and the return type. It is never read from or written to a
// project file and answers the class name of its base.
// Invariants: the parsed and checked flags start clear; the machine and the
// code holder are made on first need by the code operations, so a member
// function fresh from the store has neither.
// Faults in its code become diagnostics on page 1 (the body under the
// consequence field) and the operations answer false. The parsed flag is set
// only from a finished parse's result, so a parse that threw is redone by
// the next call.
// A terminal node calls it as its token function (grammar/tokenfunction.h):
// ParseMachine and the caller's
// ParseParamDecl at parse time, CheckParamTypes and GetReturntype at type-
// check time, Execute each time the node is interpreted.
// Ownership: the compile store owns every member function of a compilation;
// the member function owns its machine and its code holder. Terminal nodes
// only refer to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interpreter/itp_fwd.h"
#include "grammar/tokenfunction.h"
#include "interpreter/variable.h"
#include "persistence/functionscript.h"
#include "project/scriptcode.h"

class CMemberFunctionImpl;
class CMVErrorData;
class CMVMachine;
class CMVMachineCallable;

class CMemberFunction : public CFunctionScript, public CTokenFunction {
public:
    // An empty parameter or return-type text stores none.
    CMemberFunction(const std::string& name, const std::string& text, const std::string& params,
                    const std::string& returntype);
    CMemberFunction(const CMemberFunction&) = delete;
    CMemberFunction& operator=(const CMemberFunction&) = delete;
    ~CMemberFunction() override;

    bool IsParsed() const { return m_parsed; }
    bool IsChecked() const { return m_checked; }
    CMVMachineCallable* GetMachine() const { return m_code.GetMachine(); }
    CMemberFunctionImpl* GetCodeHolder() const { return m_code.GetCodeHolder(); }

    // As for a script element, with page 1 for a new code holder.
    bool SeparateTextCode(CMVErrorData* errors);
    bool SeparateParamDeclCode(CMVErrorData* errors);
    bool SeparateReturnTypeCode(CMVErrorData* errors);

    // Into the own machine (made if needed); true without a code holder.
    bool ParseParamDecl(CItp_PStatePlugin* oracle);
    // Into a caller's machine: false without a code holder.
    bool ParseParamDecl(CMVMachineCallable* machine, const std::string& name, int32_t offset,
                        CItp_PStatePlugin* oracle) override;
    // Always true; unlike a script element it leaves the const-method flag.
    bool ParseReturnType(CItp_PStatePlugin* oracle);
    // Separates and parses everything once; a later call after a successful
    // one answers true at once. Body faults are reported under `name` at
    // `offset`; `pieces` parses the interpreted pieces one by one.
    bool ParseMachine(CMVErrorData* errors, const std::string& name, int32_t offset,
                      CItp_PStatePlugin* oracle, bool pieces) override;

    bool DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name);
    itp::CVariable CheckBodyTypes(itp::CScopeBase* scope, const std::string& name, int32_t offset,
                                  bool* ok);
    // Reports "No return type declared" for a value returned without one.
    void CheckReturntype(const itp::CVariable& result, int32_t offset, const std::string& name);
    // True only when an earlier call already checked the types successfully.
    bool CheckTypes(itp::CScopeBase* scope) override;
    // The declared return value; undefined for void, for none and without a machine.
    itp::CVariable GetReturntype() override;
    // Runs the code; an undefined variable without a machine.
    itp::CVariable Execute(itp::CScopeBase* scope) override;
    // Checks the arguments of the caller's machine against the declaration;
    // mismatches become diagnostics. Nothing without a code holder.
    void CheckParamTypes(itp::CScopeBase* scope, CMVMachine* callerMachine,
                         const std::string& ruleName, int32_t position) override;

private:
    bool m_parsed = false;   // the last parse succeeded
    bool m_checked = false;  // the types were checked successfully
    CScriptCode m_code;      // the machine and code holder, made on first need
};

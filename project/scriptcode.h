// `CScriptCode`: the compiled side shared by the two kinds of script code a
// project holds, script elements and the member functions of tokens: the
// callable machine and the code holder that splits the texts into
// interpreted and exported pieces.
//
// Both kinds separate, parse and type-check their texts the same way; only
// the page their diagnostics go to and a few steps around these (which
// callers wrap with their own trace names) differ, so the common steps live
// here once. Each part is made on first need and owned here; without a
// code holder there is nothing to separate or check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"

class CFunctionScript;
class CMemberFunctionImpl;
class CMVErrorData;
class CMVMachineCallable;

class CScriptCode {
public:
    // `page` is where a new code holder reports faults.
    explicit CScriptCode(uint8_t page);
    CScriptCode(const CScriptCode&) = delete;
    CScriptCode& operator=(const CScriptCode&) = delete;
    ~CScriptCode();

    CMVMachineCallable* GetMachine() const { return m_machine.get(); }
    CMemberFunctionImpl* GetCodeHolder() const { return m_codeHolder.get(); }
    // The machine, made if needed.
    CMVMachineCallable& Machine();
    // Drops the machine, then the code holder.
    void Reset();

    // Separation of the script's texts; an absent or empty text answers true
    // and makes no code holder. Faults go into `errors`.
    bool SeparateTextCode(const CFunctionScript& script, CMVErrorData* errors);
    bool SeparateParamDeclCode(const CFunctionScript& script, CMVErrorData* errors);
    bool SeparateReturnTypeCode(const CFunctionScript& script, CMVErrorData* errors);

    // Into the own machine (made if needed) under `name`; true without a code holder.
    bool ParseParamDecl(const std::string& name, CItp_PStatePlugin* oracle);
    // Parses the return type into the own machine (made if needed) when there
    // is a code holder, and answers that machine.
    CMVMachineCallable& ParseReturnType(const std::string& name, CItp_PStatePlugin* oracle);

    // False without a code holder or machine.
    bool DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name);
    // The body's result; `*ok` cleared after a type error. Without a code
    // holder an undefined variable, `*ok` untouched.
    itp::CVariable CheckBodyTypes(itp::CScopeBase* scope, const std::string& name, int32_t offset,
                                  bool* ok);
    // `allowUndeclared`: a value returned without a declared return type is
    // no fault. Nothing without a code holder.
    void CheckReturntype(const itp::CVariable& result, bool allowUndeclared, int32_t offset,
                         const std::string& name);

private:
    CMemberFunctionImpl& CodeHolder(uint32_t options, CMVErrorData* errors);

    uint8_t m_page;                                     // page of a new code holder's faults
    std::unique_ptr<CMVMachineCallable> m_machine;      // owned; compiled code, null until parsed
    std::unique_ptr<CMemberFunctionImpl> m_codeHolder;  // owned; the separated code pieces
};

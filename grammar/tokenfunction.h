// `CTokenFunction`: the script code a token carries, as the terminal that
// reads the token calls it.
//
// The project's member function (project/memberfunction.h) is the one the
// compile store makes; the graph knows only these operations, in the order a
// terminal uses them: the code is parsed once and the call's parameters are
// declared into the terminal's machine, the types are checked, the
// arguments are checked against the declaration, and the code runs each time
// the terminal is interpreted.
// Ownership: the compile store owns every token function; terminals only
// refer to one.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"

class CMVErrorData;
class CMVMachine;
class CMVMachineCallable;

class CTokenFunction {
public:
    virtual ~CTokenFunction() = default;

    // Separates and parses the code once; a later call after a successful
    // one answers true at once. Faults in the body are reported under `name`
    // at `offset`; `pieces` parses the interpreted pieces one by one.
    virtual bool ParseMachine(CMVErrorData* errors, const std::string& name, int32_t offset,
                              CItp_PStatePlugin* oracle, bool pieces) = 0;
    // Declares the parameters into the caller's machine; false without code.
    virtual bool ParseParamDecl(CMVMachineCallable* machine, const std::string& name,
                                int32_t offset, CItp_PStatePlugin* oracle) = 0;
    // True only when an earlier call already checked the types successfully.
    virtual bool CheckTypes(itp::CScopeBase* scope) = 0;
    // Checks the arguments of the caller's machine against the declaration;
    // mismatches become diagnostics at `position` of rule `ruleName`.
    virtual void CheckParamTypes(itp::CScopeBase* scope, CMVMachine* callerMachine,
                                 const std::string& ruleName, int32_t position) = 0;
    // The declared return value; undefined for void, for none and without code.
    virtual itp::CVariable GetReturntype() = 0;
    // Runs the code; an undefined variable without code.
    virtual itp::CVariable Execute(itp::CScopeBase* scope) = 0;
};

// Test helper of the ivalrun suite: runs a code text through the real
// plug-in as the engine does (parsed, checked in one scope, run in another,
// by a CMVMachine) and gives its result text, or its error id and offset.
#pragma once

#include <sstream>
#include <string>

#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"

namespace ivalrun_test {

// The text of a value as `out <<` writes it ("" for void).
inline std::string TextOf(const itp::CVariable& value)
{
    if (value.GetValType() == itp::Code(itp::ETypeCode::Void)) return "";
    std::ostringstream out;
    value.GetValue()->operator<<(out);
    return out.str();
}

// The result text of `code`, or "error <id> at <offset>".
inline std::string RunScript(const std::string& code)
{
    try {
        CMVMachineCallable machine;
        machine.Parse(code, nullptr);
        itp::CScopeLocal checkScope(CMVMachine::StaticGetClassScope());
        machine.CheckBodyTypes(&checkScope);
        itp::CScopeLocal runScope(CMVMachine::StaticGetClassScope());
        return TextOf(machine.Execute(&runScope));
    } catch (const itp::CICppError& error) {
        return "error " + std::to_string(error.m_code) + " at " +
               std::to_string(error.GetStartPos());
    }
}

}  // namespace ivalrun_test

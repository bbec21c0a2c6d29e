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
// Ownership: the compile store owns every member function of a compilation;
// the member function owns its machine and its code holder. Terminal nodes
// only refer to it.
#pragma once

#include <memory>
#include <string>

#include "persistence/functionscript.h"

class CMemberFunctionImpl;
class CMVMachineCallable;

class CMemberFunction : public CFunctionScript {
public:
    // An empty parameter or return-type text stores none.
    CMemberFunction(const std::string& name, const std::string& text, const std::string& params,
                    const std::string& returntype);
    CMemberFunction(const CMemberFunction&) = delete;
    CMemberFunction& operator=(const CMemberFunction&) = delete;
    ~CMemberFunction() override;

    bool IsParsed() const { return m_parsed; }
    bool IsChecked() const { return m_checked; }
    CMVMachineCallable* GetMachine() const { return m_machine.get(); }
    CMemberFunctionImpl* GetCodeHolder() const { return m_pCodeHolder; }

private:
    bool m_parsed = false;                          // the last parse succeeded
    bool m_checked = false;                         // the types were checked successfully
    std::unique_ptr<CMVMachineCallable> m_machine;  // owned; compiled code, null until parsed
    // The separated code pieces of body, parameters and return type, made on
    // first need by the code operations (which come with the script code of
    // member functions); until they exist it stays null and nothing owns it.
    CMemberFunctionImpl* m_pCodeHolder = nullptr;
};

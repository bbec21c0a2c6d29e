// `CElementScript`: a script element of a project, script-language code that
// lives outside the productions: a global function, a global variable with
// its initialisation, or a function table.
//
// Stored form: exactly that of `CFunctionScript` under the class name
// "CElementScript"; nothing compiled is stored. Option bit 1 marks a variable
// (clear: a function), bit 2 a function table. In memory the element keeps
// whether its types have been checked and the callable machine that holds its
// compiled code; the machine is made when the code is first parsed and
// dropped by `Reset`, which the application runs before every compilation.
// Without a code holder (the separated code pieces) the element has no
// parameter declaration and its interpreted code starts at offset 0.
// Ownership: the project database's element map owns each element; the
// element owns its machine. Not a production: productions are graphs.
#pragma once

#include <cstdint>
#include <memory>

#include "persistence/functionscript.h"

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

    // Not checked, no machine: ready for the next compilation.
    void Reset();

private:
    bool m_checked = false;                         // the types have been checked successfully
    std::unique_ptr<CMVMachineCallable> m_machine;  // owned; compiled code, null until parsed
};

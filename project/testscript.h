// `CTestScript`: a named test script that a project file may carry beside its
// tokens, productions and script elements.
//
// The engine reads test scripts so that a project holding them loads whole,
// and keeps them; it never parses, runs or changes one. Its stored form is
// exactly that of `CFunctionScript` (the option word only for a stored class
// version above 1) under the class name "CTestScript".
// Ownership: the project database's test-script map owns each test script
// and deletes it when the project is cleared or the database destroyed.
// Not a test of this code base: it is user data of a project.
#pragma once

#include "persistence/functionscript.h"

class CTestScript : public CFunctionScript {
public:
    static constexpr char kClassName[] = "CTestScript";

    CTestScript();
    ~CTestScript() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
};

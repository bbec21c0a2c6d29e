// `CMVRegexScanner`: the engine's regular-expression scanner part (the
// alternation of a position's token patterns), the runtime's part plus the
// name the compile store's registry gives it.
//
// So far only what the registry needs; the scanner construction fills the
// pattern and its group table from the tokens of its registry key.
// Ownership: the compile store owns every regular-expression scanner and its
// key; combined scanners only refer to it.
#pragma once

#include <string>

#include "runtime/regexscanner.h"

class CMVRegexScanner : public morva::CMV_RegexScanner<char> {
public:
    CMVRegexScanner(bool ignoreCase, bool separated);
    ~CMVRegexScanner() override;

    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name);

private:
    std::string m_sName;  // the registry's name; empty until registered
};

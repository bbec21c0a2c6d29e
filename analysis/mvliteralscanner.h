// `CMVLiteralScanner`: the engine's literal scanner part (the longest literal
// token at a position), the runtime's part plus the name the compile store's
// registry gives it.
//
// So far only what the registry needs; the scanner construction fills it from
// the tokens of its registry key.
// Ownership: the compile store owns every literal scanner and its key;
// combined scanners only refer to it.
#pragma once

#include <string>

#include "runtime/literalscanner.h"

class CMVLiteralScanner : public morva::CMV_LiteralScanner<char> {
public:
    explicit CMVLiteralScanner(bool ignoreCase);
    ~CMVLiteralScanner() override;

    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name);

private:
    std::string m_sName;  // the registry's name; empty until registered
};

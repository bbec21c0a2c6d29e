// `CMVIgnoreScanner`: the engine's ignore scanner part (ignorable text before
// a token, by pattern or by characters), the runtime's part plus the name the
// compile store's registry gives it.
//
// So far only what the registry needs; the scanner construction fills the
// pattern or the characters.
// Ownership: the compile store owns every ignore scanner; combined scanners
// only refer to it.
#pragma once

#include <string>

#include "runtime/ignorescanner.h"

class CMVIgnoreScanner : public morva::CMV_IgnoreScanner<char> {
public:
    CMVIgnoreScanner();
    ~CMVIgnoreScanner() override;

    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name);

private:
    std::string m_sName;  // the registry's name; empty until registered
};

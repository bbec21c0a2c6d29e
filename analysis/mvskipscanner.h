// `CMVSkipScanner`: the engine's skip scanner of one SKIP node, built on the
// runtime's skip scanner part.
//
// The node before a SKIP node holds it (borrowed) to read the skipped text.
// So far it only names the runtime part for the graph; the scanner
// construction fills it from the node's tokens, flags and alternatives.
// Ownership: the compile store owns every skip scanner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/skipscanner.h"

class CMVSkipScanner : public morva::CMV_SkipScanner<char> {
public:
    CMVSkipScanner(std::string_view pattern, int32_t skipNumber, bool ignoreCase, bool separated,
                   bool noFailAlt);
    ~CMVSkipScanner() override;

    const std::string& GetName() const { return m_sName; }
    // The compile store's registry names every skip scanner it keeps.
    void SetName(const std::string& name);

private:
    std::string m_sName;  // the registry's name; empty until registered
};

// The function objects with which the engine walks the node lists of a
// compilation to have their script code parsed and type-checked:
// `CEngine_Cl::CFO_ParseMachine`, `CEngine_Cl::CFO_ParseScannerActions` and
// `CEngine_Cl::CFO_CheckTypes` (the walks themselves: engine/enginecode.cpp).
// Each is applied to one node and answers whether that node's code is fine;
// the walks read the diagnostic list at the end instead.
// Invariants: the name oracle collects look-ahead productions only while an
// IF node's condition is parsed; a production whose code work is to be
// ignored (parse state 4) is passed over by all three.
// Ownership: each borrows the diagnostic list, the oracle or the start scope
// from the engine for the length of one walk; none owns anything.
// Internal to engine/: only the engine's code walks and their tests use them.
#pragma once

#include <string>
#include <utility>

#include "engine/engine.h"

class CItp_PStatePlugin;
class CMVErrorData;
class CMVItp_PStatePlugin;
class CProduction;
class CProduction_INCL;
class CProduction_LINK;
class CProduction_T;
namespace itp {
class CScopeBase;
}

// Parses one node's code into its machine.
class CEngine_Cl::CFO_ParseMachine {
public:
    // `exportMode` is handed to every node; a compilation passes false.
    CFO_ParseMachine(CMVErrorData* errors, CMVItp_PStatePlugin* oracle, bool exportMode)
        : m_errors(errors), m_oracle(oracle), m_exportMode(exportMode)
    {}

    // True for a node passed over; else the node's answer. The look-ahead
    // productions an IF node's condition uses are entered in its own list.
    bool operator()(CProduction* node) const;
    // The same for an inclusion node of the store's name map.
    bool operator()(const std::pair<const std::string, CProduction_INCL*>& entry) const;

private:
    CMVErrorData* m_errors;         // borrowed; where the nodes report
    CMVItp_PStatePlugin* m_oracle;  // borrowed; may be null
    bool m_exportMode;
};

// Parses a terminal's token action, as a look-ahead compile needs it.
class CEngine_Cl::CFO_ParseScannerActions {
public:
    CFO_ParseScannerActions(CMVErrorData* errors, CMVItp_PStatePlugin* oracle, bool exportMode)
        : m_errors(errors), m_oracle(oracle), m_exportMode(exportMode)
    {}

    bool operator()(CProduction_T* terminal) const;

private:
    CMVErrorData* m_errors;         // borrowed
    CMVItp_PStatePlugin* m_oracle;  // borrowed; may be null
    bool m_exportMode;
};

// Type-checks a production's code from its head, or a terminal's code, each
// in a block scope of its own under the start scope. An interpreter error
// or engine error raised by the check becomes a diagnostic and the walk
// goes on; a production reached without parsed text raises
// `CWhatErrorSystem` (`kRuleNotParsed`), which ends the walk.
class CEngine_Cl::CFO_CheckTypes {
public:
    // The engine message raised for a production reached without parsed text.
    static constexpr int32_t kRuleNotParsed = 6;

    CFO_CheckTypes(itp::CScopeBase* startScope, CMVErrorData* errors)
        : m_startScope(startScope), m_errors(errors)
    {}

    // False when the check recorded a fault it caught.
    bool operator()(CProduction_LINK* production) const;
    bool operator()(CProduction_T* terminal) const;

private:
    // Runs `check`; a caught fault becomes a diagnostic of `rulename`, an
    // interpreter error on `codePage`.
    template <class Check>
    bool Guarded(const std::string& rulename, uint8_t codePage, Check&& check) const;

    itp::CScopeBase* m_startScope;  // borrowed; the engine's start scope
    CMVErrorData* m_errors;         // borrowed
};

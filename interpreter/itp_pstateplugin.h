// `CItp_PStatePlugin`: the parse-state plug-in made for the interpreter
// plug-in's parsers, and the name oracle through which the interpreter asks
// which names the project defines and reports the names script code uses.
//
// Four settings (copied from project options) and four stream values are
// plain fields the interpreter reads; the ten name operations answer false
// (0 for `GetType`) and record nothing here: the engine's oracle derives
// from this class and answers them from the project and the compile store.
// Invariants: the fields change only through the setters and construction;
// the object owns none of the streams.
// Ownership: made and deleted by the engine for each start scope; the
// interpreter only borrows it.
// The order of the virtual operations (the runtime plug-in's, then the ten
// below) and the order of the fields are shared with the plug-in.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "foundation/export.h"
#include "runtime/pstateplugin.h"

class KIV_EXPORT CItp_PStatePlugin : public morva::CMV_ParseStatePlugin<char> {
public:
    // `targetUtf8`: the run writes UTF-8 (the project's target encoding).
    CItp_PStatePlugin(bool targetUtf8, std::ostream* output, std::wostream* wideOutput,
                      std::ostream* further);
    ~CItp_PStatePlugin() override;

    // The stream given at construction, even while the output is redirected;
    // without one, the runtime's "no output stream" message is thrown.
    std::ostream& out() override;

    void SetStateParamRequired(bool value) { m_stateParamRequired = value; }
    void SetIsConstParser(bool value) { m_constParser = value; }
    void SetUseLABuffer(bool value) { m_useLABuffer = value; }
    void SetIsInitializing(bool value) { m_initializing = value; }

    virtual bool IsElement(const std::string& name);
    virtual bool IsFunction(const std::string& name);
    virtual bool IsRValue(const std::string& name);
    // The second question of that name, told apart by the tag: an element
    // that declares variables.
    struct SVariableTag {};
    virtual bool IsRValue(const std::string& name, SVariableTag);
    virtual bool HasParams(const std::string& name);
    virtual uint8_t GetType(const std::string& name);
    virtual bool AddStartProdUsedByItp(const std::string& name);
    virtual bool AddUsedLookAheadStartProd(const std::string& name);
    virtual bool AddFuncUsedByItp(const std::string& name);
    virtual bool AddVarUsedByItp(const std::string& name);

    bool m_stateParamRequired = false;  // project option "StateParamRequired"
    bool m_constParser = false;         // project option "CreateConstProductions"
    bool m_useLABuffer = false;         // project option "LATokenBuffer"
    bool m_initializing = false;        // the engine declares the project's script elements
    bool m_targetUtf8;                  // the run's output is UTF-8
    std::ostream* m_output;             // not owned, may be null
    std::wostream* m_wideOutput;        // not owned, may be null
    std::ostream* m_further;            // not owned, may be null
};

// `CMVItp_PStatePlugin`: the engine's name oracle, the interpreter's
// parse-state plug-in for one start scope. It answers the interpreter's
// questions about names from the project (script elements first, then
// productions), passes the names that script code uses on to the compile
// store, and registers the project's names as runtime literals of the four
// placeholder kinds the interpreter's scanner declares.
// Invariants: the look-ahead name list is set only while one IF node's code
// is parsed.
// Ownership: the project, the compile store and the list are borrowed; the
// engine makes a new oracle for each start scope and deletes the old one.
#pragma once

#include <string>
#include <vector>

#include "interpreter/itp_pstateplugin.h"

class CCoData;
class CMVApplData;

class CMVItp_PStatePlugin : public CItp_PStatePlugin {
public:
    CMVItp_PStatePlugin(bool targetUtf8, std::ostream* output, std::wostream* wideOutput,
                        std::ostream* further, CMVApplData& project, CCoData& store);
    ~CMVItp_PStatePlugin() override;

    // Registers every element name, then every production name, as a
    // runtime literal of its kind.
    void Parse();
    // The list that collects the look-ahead productions the code being parsed
    // uses; null: none.
    void SetUsedLookAheadStartProds(std::vector<std::string>* names);

    bool IsElement(const std::string& name) override;
    bool IsFunction(const std::string& name) override;
    bool IsRValue(const std::string& name) override;
    bool IsRValue(const std::string& name, SVariableTag tag) override;
    bool HasParams(const std::string& name) override;
    uint8_t GetType(const std::string& name) override;
    bool AddStartProdUsedByItp(const std::string& name) override;
    bool AddUsedLookAheadStartProd(const std::string& name) override;
    bool AddFuncUsedByItp(const std::string& name) override;
    bool AddVarUsedByItp(const std::string& name) override;

private:
    CMVApplData& m_project;
    CCoData& m_store;
    std::vector<std::string>* m_pUsedLookAheadStartProds = nullptr;  // borrowed; may be null
};

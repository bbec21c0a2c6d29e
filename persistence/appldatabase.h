// `CApplDatabase`: the header every project file begins with.
//
// The database's name and the version record of the program that wrote the
// file (the project version record). The project database derives from it,
// reads this header first through `SerRead` and then its own contents. The
// file starts directly with the name: the header is read by calling
// `SerRead`, not through an object reference.
// Invariants: the database owns both records; after a failed read of the
// record it holds none (never a dangling one). The program version record is
// set by nothing in the engine; when absent, a writer writes a new record in
// its place.
// Not the project's contents: tokens, productions and scripts belong to the
// derived project database.
#pragma once

#include <memory>
#include <string>

#include "persistence/serobject.h"
#include "persistence/versioninfo.h"

class CApplDatabase : public CSerObject {
public:
    static constexpr char kClassName[] = "CApplDatabase";
    static constexpr int16_t kClassVersion = 0;

    CApplDatabase();
    CApplDatabase(const CApplDatabase&) = delete;
    CApplDatabase& operator=(const CApplDatabase&) = delete;
    ~CApplDatabase() override;

    // Reads the name and a new project version record, replacing the old one.
    void SerRead(CSerReader& reader) override;
    // Writes the name and the program version record.
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    std::string GetName() const;
    // Null when none is held.
    const CVersionInfo* GetProgramVersionInfo() const;
    // The record read with the project; null when the stream held none.
    const CVersionInfo* GetProjectVersionInfo() const;

private:
    std::string m_name;                               // the database's name
    std::unique_ptr<CVersionInfo> m_pProgramVersion;  // never set by the engine
    std::unique_ptr<CVersionInfo> m_pProjectVersion;  // read with the project
};

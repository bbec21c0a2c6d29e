/*
 * Loads and saves the name and version record at the head of a project. Reading and writing take
 * the name first, then the record, and must keep the same order. The two directions use different
 * members: writing takes the program record, while reading fills the project record.
 */
#include "persistence/appldatabase.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CApplDatabase> g_applDatabaseFactory;
}  // namespace

CApplDatabase::CApplDatabase()
{
    Traced("CApplDatabase::CApplDatabase", trace::kMethod, [] {});
}

CApplDatabase::~CApplDatabase()
{
    Traced("CApplDatabase::~CApplDatabase", trace::kMethod, [&] {
        // Releasing both here keeps their destruction inside the traced call; left to the members,
        // it would follow the trace and run in reverse order.
        m_pProgramVersion.reset();
        m_pProjectVersion.reset();
    });
}

void CApplDatabase::SerRead(CSerReader& reader)
{
    Traced("CApplDatabase::SerRead(CSerReader& xReader)", trace::kMethod, [&] {
        reader >> m_name;
        // Freed before reading, so that a failed read leaves no record at all.
        m_pProjectVersion.reset();
        // A null reference in the stream is accepted and leaves the member null.
        m_pProjectVersion = readOwned<CVersionInfo>(reader, ENullRef::Allowed);
    });
}

void CApplDatabase::SerWrite(CSerWriter& writer) const
{
    Traced("CApplDatabase::SerWrite(CSerWriter& xWriter) const", trace::kMethod, [&] {
        writer << m_name;
        if (m_pProgramVersion) {
            writer.writeObject(*m_pProgramVersion);
        } else {
            const CVersionInfo initial;
            writer.writeObject(initial);
        }
    });
}

std::string CApplDatabase::GetName() const
{
    return Traced("CApplDatabase::GetName", trace::kAccessor, [&] { return m_name; });
}

const CVersionInfo* CApplDatabase::GetProgramVersionInfo() const
{
    return Traced("CApplDatabase::GetProgramVersionInfo", trace::kAccessor,
                  [&] { return m_pProgramVersion.get(); });
}

const CVersionInfo* CApplDatabase::GetProjectVersionInfo() const
{
    // The pointer is borrowed: the next `SerRead` frees the record behind it.
    return Traced("CApplDatabase::GetProjectVersionInfo", trace::kAccessor,
                  [&] { return m_pProjectVersion.get(); });
}

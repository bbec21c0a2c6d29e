/*
 * Tracks who must delete the objects created from a stream, and supplies the typed extraction
 * operators and the errors for corrupt content. KeepCreated enters an object as Reading,
 * FinishedReading turns it into Unowned, and Adopt into Adopted, after which the adopter must free
 * it. The destructor deletes whatever nobody adopted, including objects left half read by an
 * exception.
 */
#include "persistence/serreader.h"

#include <cassert>

CSerReader::CSerReader()
{
    Traced("CSerReader::CSerReader", trace::kQuery, [] {});
}

CSerReader::~CSerReader()
{
    // Newest first: an object is freed before the objects read before it.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        if (it->ownership != EOwnership::Adopted) delete it->object;
    }
}

void CSerReader::SetWrongVersion(int16_t version, const std::string& className)
{
    Traced("CSerReader::SetWrongVersion", trace::kMethod, [&] {
        m_wrongVersion = version;
        m_wrongClassName = className;
    });
}

int16_t CSerReader::GetWrongVersion() const
{
    return Traced("CSerReader::GetWrongVersion", trace::kQuery, [&] { return m_wrongVersion; });
}

void CSerReader::KeepCreated(uint32_t id, std::unique_ptr<CSerObject> object)
{
    assert(m_createdById.count(id) == 0 && "an object id is created once per stream");
    m_created.push_back({object.get(), EOwnership::Reading});
    try {
        // Stores a position in m_created, not a pointer to the entry, since entries may move when
        // the container grows.
        m_createdById.emplace(id, m_created.size() - 1);
    } catch (...) {
        // The unique_ptr still owns the object here; an entry left behind would have the
        // destructor delete it a second time.
        m_created.pop_back();
        throw;
    }
    // Given up only after both containers hold the entry, so a throw above still frees the object.
    object.release();  // NOLINT(bugprone-unused-return-value): now owned through m_created
}

void CSerReader::FinishedReading(uint32_t id)
{
    auto it = m_createdById.find(id);
    assert(it != m_createdById.end() && "finished an object the reader did not create");
    SCreated& created = m_created[it->second];
    // A repeated call leaves an Adopted object alone; turning it back into Unowned would have it
    // deleted both here and by its owner.
    if (created.ownership == EOwnership::Reading) created.ownership = EOwnership::Unowned;
}

const CSerReader::SCreated& CSerReader::Created(const SObjectRef& ref) const
{
    auto it = m_createdById.find(ref.id);
    assert(it != m_createdById.end() && m_created[it->second].object == ref.object &&
           "a reference handed out by another reader");
    return m_created[it->second];
}

void CSerReader::CheckAdoptable(const SObjectRef& ref) const
{
    Traced("CSerReader::CheckAdoptable", trace::kQuery, [&] {
        // Only a fully read object without an owner passes. If a field of object 5 tries to own
        // object 5, that object is still Reading and is refused, so it cannot come to own itself,
        // directly or through an object nested in it.
        switch (Created(ref).ownership) {
        case EOwnership::Unowned:
            return;
        case EOwnership::Reading:
            throw CObjectEx(CObjectEx::ECode::FileCorrupt,
                            "object id " + std::to_string(static_cast<int32_t>(ref.id)) +
                                " refers to an object whose fields are still being read");
        case EOwnership::Adopted:
            throw CObjectEx(CObjectEx::ECode::FileCorrupt,
                            "object id " + std::to_string(static_cast<int32_t>(ref.id)) +
                                " is owned in two places");
        }
    });
}

void CSerReader::Adopt(const SObjectRef& ref)
{
    Traced("CSerReader::Adopt", trace::kQuery, [&] {
        CheckAdoptable(ref);
        m_created[m_createdById.at(ref.id)].ownership = EOwnership::Adopted;
    });
}

CSerReader& operator>>(CSerReader& reader, std::string& value)
{
    return Traced("CSerReader: operator>>(std::string&)", trace::kMethod, [&]() -> CSerReader& {
        // Assigned only once the read has returned, so a throwing read leaves the old value; the
        // operators below work alike.
        value = reader.readString();
        return reader;
    });
}

CSerReader& operator>>(CSerReader& reader, int32_t& value)
{
    return Traced("CSerReader: operator>>(long&)", trace::kMethod, [&]() -> CSerReader& {
        value = reader.readLong();
        return reader;
    });
}

CSerReader& operator>>(CSerReader& reader, uint32_t& value)
{
    return Traced("CSerReader: operator>>(unsigned long&)", trace::kMethod, [&]() -> CSerReader& {
        value = reader.readULong();
        return reader;
    });
}

CSerReader& operator>>(CSerReader& reader, double& value)
{
    return Traced("CSerReader: operator>>(double&)", trace::kMethod, [&]() -> CSerReader& {
        value = reader.readDouble();
        return reader;
    });
}

CSerReader& operator>>(CSerReader& reader, bool& value)
{
    return Traced("CSerReader: operator>>(bool&)", trace::kMethod, [&]() -> CSerReader& {
        value = reader.readBool();
        return reader;
    });
}

int32_t readContainerCount(CSerReader& reader)
{
    return Traced("CSerReader: readContainerCount", trace::kMethod, [&] {
        int32_t count = 0;
        reader >> count;
        // Zero passes as an empty container; -1 throws, so callers can loop up to the count
        // without testing its sign.
        if (count < 0) {
            throw CObjectEx(CObjectEx::ECode::FileCorrupt,
                            "negative map count " + std::to_string(count));
        }
        return count;
    });
}

void ThrowWrongClass(const SObjectRef& ref, const char* expected)
{
    // Needs a non-null object, since it asks the object for its class name; a null reference has
    // its own function below.
    throw CObjectEx(
        CObjectEx::ECode::FileCorrupt,
        std::string("Type: ") + ref.object->GetClassName() + " where " + expected + " is expected");
}

void ThrowNullReference(const char* expected)
{
    throw CObjectEx(CObjectEx::ECode::FileCorrupt,
                    std::string("null reference where ") + expected + " is required");
}

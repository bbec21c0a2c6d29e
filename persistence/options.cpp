/*
 * Keeps named text values on two levels, a map of owned sections and inside each a map of owned
 * options, and passes every typed call on to the section it names. Getters go through `Find`,
 * which never creates, while setters go through `GetSection`, which makes a missing section by way
 * of `AddNewSection`. The map holds raw pointers, so `Clear`, which the destructor also runs, has
 * to delete what they point to. Apart from `Find`, the methods run their bodies inside `Traced`,
 * and the lambda's result becomes the method's result.
 */
#include "persistence/options.h"

#include <memory>
#include <utility>

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/optionsection.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
// Nothing below names this object; it is here to be constructed at start-up. A class in a stream
// that no factory makes ends the reading with `CannotCreate`.
const dynamic::CFactory<COptions> g_optionsFactory;
}  // namespace

COptions::COptions()
{
    Traced("COptions::COptions", trace::kMethod, [] {});
}

COptions::COptions(const std::string& name) : m_name(name)
{
    Traced("COptions::COptions(const std::string& xsName)", trace::kMethod, [] {});
}

COptions::~COptions()
{
    Traced("COptions::~COptions", trace::kMethod, [&] { Clear(); });
}

// Takes the name and then the sections, the order in which `SerWrite` puts them out; the two
// methods must change together. Later lookups go by the map key, not by the name a section carries
// itself.
void COptions::SerRead(CSerReader& reader)
{
    Traced("COptions::SerRead(CSerReader& reader)", trace::kMethod, [&] {
        reader >> m_name;
        readContainer(reader, m_sections);
    });
}

void COptions::SerWrite(CSerWriter& writer) const
{
    Traced("COptions::SerWrite(CSerWriter& writer) const", trace::kMethod, [&] {
        writer << m_name;
        writeContainer(writer, m_sections);
    });
}

std::string COptions::GetName() const
{
    return Traced("COptions::GetName", trace::kAccessor, [&] { return m_name; });
}

// The section map is not touched, so a derived store that uses its own name as section key, as
// `COptionsProd` does, looks in another section after a rename.
void COptions::SetName(const std::string& name)
{
    Traced("COptions::SetName", trace::kAccessor, [&] {
        m_name = name;
        m_dirty = true;
    });
}

bool COptions::IsName(const std::string& name) const
{
    return Traced("COptions::IsName", trace::kAccessor, [&] { return m_name == name; });
}

void COptions::SetDefaults()
{
    Traced("COptions::SetDefaults", trace::kQuery, [] {});
}

void COptions::SetDirty(bool dirty)
{
    Traced("COptions::SetDirty", trace::kMethod, [&] { m_dirty = dirty; });
}

bool COptions::GetDirty() const
{
    return Traced("COptions::GetDirty", trace::kMethod, [&] { return m_dirty; });
}

void COptions::Clear()
{
    Traced("COptions::Clear", trace::kMethod, [&] {
        // The map holds plain pointers, so `clear` alone would leak the sections. Pointers lent
        // earlier by `GetSection` or `AddNewSection` dangle after this.
        for (auto& [name, section] : m_sections) delete section;
        m_sections.clear();
    });
}

void COptions::swap(COptions& other)
{
    Traced("COptions::swap", trace::kAccessor, [&] {
        // No section object is copied or relocated: a lent pointer stays valid, but the other
        // store now owns and will delete its section.
        m_sections.swap(other.m_sections);
        m_name.swap(other.m_name);
    });
}

COptionSection* COptions::GetSection(const std::string& section)
{
    return Traced("COptions::GetSection", trace::kMethod, [&] {
        auto it = m_sections.find(section);
        return it != m_sections.end() ? it->second : AddNewSection(section);
    });
}

COptionSection* COptions::AddNewSection(const std::string& section)
{
    return Traced("COptions::AddNewSection", trace::kMethod, [&] {
        // The `unique_ptr` holds the new section until the map has accepted its address. If
        // `emplace` throws or finds the name taken, the new section is deleted on the way out and
        // the one already stored stays.
        auto created = std::make_unique<COptionSection>(section);
        if (!m_sections.emplace(section, created.get()).second) {
            throw CWhatError("Detected a duplicate section");
        }
        m_dirty = true;
        return created.release();  // owned by the map now
    });
}

const COptionSection& COptions::Find(const std::string& section) const
{
    auto it = m_sections.find(section);
    if (it == m_sections.end()) throw CWhatError(section + " not found in options");
    return *it->second;
}

// Either level can throw: without section "CONFIG" the text is "CONFIG not found in options", with
// the section but without key "Language" it is "Language not found".
std::string COptions::GetAsString(const std::string& section, const std::string& key) const
{
    return Traced("COptions::GetAsString", trace::kMethod,
                  [&] { return Find(section).GetAsString(key); });
}

int32_t COptions::GetAsInt(const std::string& section, const std::string& key) const
{
    return Traced("COptions::GetAsInt", trace::kMethod,
                  [&] { return Find(section).GetAsInt(key); });
}

bool COptions::GetAsBool(const std::string& section, const std::string& key) const
{
    return Traced("COptions::GetAsBool", trace::kMethod,
                  [&] { return Find(section).GetAsBool(key); });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): section then key, as an options file reads
void COptions::SetFromString(const std::string& section, const std::string& key,
                             const std::string& value, const std::string& comment)
{
    Traced("COptions::SetFromString", trace::kMethod, [&] {
        m_dirty = true;
        // Only the ends are trimmed: "  a b " is stored as "a b". The section's own
        // `SetFromString` does not trim, so this is the one place where it happens.
        const std::string trimmed = utl::TrimCopy(value);
        GetSection(section)->SetFromString(key, trimmed, comment);
    });
}

void COptions::SetFromInt(const std::string& section, const std::string& key, int32_t value)
{
    Traced("COptions::SetFromInt", trace::kMethod, [&] {
        m_dirty = true;
        GetSection(section)->SetFromInt(key, value);
    });
}

void COptions::SetFromBool(const std::string& section, const std::string& key, bool value)
{
    Traced("COptions::SetFromBool", trace::kMethod, [&] {
        m_dirty = true;
        GetSection(section)->SetFromBool(key, value);
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): section then key, as an options file reads
bool COptions::Erase(const std::string& section, const std::string& key)
{
    return Traced("COptions::Erase", trace::kMethod, [&] {
        auto it = m_sections.find(section);
        // `find` is used rather than `GetSection`, which would create the section just to look
        // into it, and `&&` keeps the end iterator from being dereferenced.
        return it != m_sections.end() && it->second->Erase(key);
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): section then key, as an options file reads
bool COptions::Exists(const std::string& section, const std::string& key) const
{
    return Traced("COptions::Exists", trace::kMethod, [&] {
        auto it = m_sections.find(section);
        return it != m_sections.end() && it->second->Exists(key);
    });
}

bool COptions::HasSection(const std::string& section) const
{
    return Traced("COptions::HasSection", trace::kMethod,
                  [&] { return m_sections.count(section) != 0; });
}

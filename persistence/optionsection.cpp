/*
 * Maps option keys to owned `CScript` objects and converts between their text and the typed values
 * callers use. Writes all meet in `Set`, which changes an existing option or hands a new one to
 * `Add`; typed reads build on each other, from `GetAsBool` through `GetAsInt` and `GetAsString` to
 * `Find`, where a missing key throws. The map stores raw pointers, so the destructor and `Erase`
 * delete the options themselves.
 */
#include "persistence/optionsection.h"

#include <memory>

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/script.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<COptionSection> g_optionSectionFactory;

// These must stay texts that `GetAsBool` reads back correctly. It goes through an integer, so a
// word such as "true" would read as 0 and thus as false.
constexpr char kTrueText[] = "1";
constexpr char kFalseText[] = "0";
}  // namespace

COptionSection::COptionSection()
{
    Traced("COptionSection::COptionSection", trace::kMethod, [] {});
}

COptionSection::COptionSection(const std::string& name) : m_name(name)
{
    Traced("COptionSection::COptionSection(const std::string& xsName)", trace::kMethod, [] {});
}

COptionSection::~COptionSection()
{
    Traced("COptionSection::~COptionSection", trace::kMethod, [&] {
        // Destroying the map would free only its nodes, so each option is deleted first.
        for (auto& [key, option] : m_options) delete option;
        m_options.clear();
    });
}

// Key and name come from the stream in the order `SerWrite` uses: the section's name, then the
// option map.
void COptionSection::SerRead(CSerReader& reader)
{
    Traced("COptionSection::SerRead(CSerReader& reader)", trace::kMethod, [&] {
        reader >> m_name;
        readContainer(reader, m_options);
    });
}

void COptionSection::SerWrite(CSerWriter& writer) const
{
    Traced("COptionSection::SerWrite(CSerWriter& writer) const", trace::kMethod, [&] {
        writer << m_name;
        writeContainer(writer, m_options);
    });
}

std::string COptionSection::GetName() const
{
    return Traced("COptionSection::GetName", trace::kAccessor, [&] { return m_name; });
}

void COptionSection::SetName(const std::string& name)
{
    Traced("COptionSection::SetName", trace::kAccessor, [&] { m_name = name; });
}

bool COptionSection::IsName(const std::string& name) const
{
    return Traced("COptionSection::IsName", trace::kAccessor, [&] { return m_name == name; });
}

void COptionSection::Set(const std::string& key, const std::string& text,
                         const std::string& comment)
{
    Traced("COptionSection::Set", trace::kMethod, [&] {
        auto it = m_options.find(key);
        if (it == m_options.end()) {
            Add(key, text, comment);
            return;
        }
        // The option is changed in place, so a reference to it stays valid. The comment is
        // replaced as well, even by an empty one.
        it->second->SetText(text);
        it->second->SetComment(comment);
    });
}

void COptionSection::Add(const std::string& key, const std::string& text,
                         const std::string& comment)
{
    Traced("COptionSection::Add", trace::kMethod, [&] {
        // The key goes in twice, as the option's name and as the map key. Until `release`, the
        // `unique_ptr` owns the option, so a duplicate key or a failing `emplace` deletes the new
        // object and leaves the map as it was.
        auto option = std::make_unique<CScript>(key, text, comment);
        if (!m_options.emplace(key, option.get()).second) {
            throw CWhatError("Detected a duplicate option");
        }
        option.release();  // NOLINT(bugprone-unused-return-value): owned by the map now
    });
}

bool COptionSection::Exists(const std::string& key) const
{
    return Traced("COptionSection::Exists", trace::kMethod,
                  [&] { return m_options.count(key) != 0; });
}

// The reference is to the stored option and lasts until that option is erased or the section is
// destroyed.
const CScript& COptionSection::Find(const std::string& key) const
{
    auto it = m_options.find(key);
    if (it == m_options.end()) throw CWhatError(key + " not found");
    return *it->second;
}

std::string COptionSection::GetAsString(const std::string& key) const
{
    return Traced("COptionSection::GetAsString", trace::kMethod,
                  [&] { return Find(key).GetText(); });
}

// Text that is not a number does not fail: by the `atol` rule "12x" gives 12 and "abc" gives 0.
// Only a missing key throws.
int32_t COptionSection::GetAsInt(const std::string& key) const
{
    return Traced("COptionSection::GetAsInt", trace::kMethod,
                  [&] { return utl::stoi(GetAsString(key)); });
}

// "1", "2" and "-1" read as true, "0" and "yes" as false. A missing key throws instead of reading
// as false.
bool COptionSection::GetAsBool(const std::string& key) const
{
    return Traced("COptionSection::GetAsBool", trace::kMethod, [&] { return GetAsInt(key) != 0; });
}

void COptionSection::SetFromString(const std::string& key, const std::string& value,
                                   const std::string& comment)
{
    Traced("COptionSection::SetFromString", trace::kMethod, [&] { Set(key, value, comment); });
}

// The value -5 is stored as "-5", and a comment the option had before is lost.
void COptionSection::SetFromInt(const std::string& key, int32_t value)
{
    Traced("COptionSection::SetFromInt", trace::kMethod,
           [&] { Set(key, utl::itos(value), std::string()); });
}

void COptionSection::SetFromBool(const std::string& key, bool value)
{
    Traced("COptionSection::SetFromBool", trace::kMethod,
           [&] { Set(key, value ? kTrueText : kFalseText, std::string()); });
}

bool COptionSection::Erase(const std::string& key)
{
    return Traced("COptionSection::Erase", trace::kMethod, [&] {
        auto it = m_options.find(key);
        if (it == m_options.end()) return false;
        // The pointer is taken out of the entry before `erase` destroys that entry; the option
        // itself is deleted when the lambda returns.
        std::unique_ptr<CScript> option(it->second);
        m_options.erase(it);
        return true;
    });
}

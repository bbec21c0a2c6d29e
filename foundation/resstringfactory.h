// Message tables: texts looked up by table class and numeric id in the current language.
//
// A table class (derived from `CResTexts`) owns one `CResTextsAbs` per
// language; each language table reads a constant array whose ids run from 0
// to its count - 1 without gaps. Every table class has exactly one static
// `resstring::CResStringFactory<T>`, which links itself into the process-wide
// factory list during static initialisation and unlinks itself at exit.
// Lookups walk that list and compare the table's class-name constant
// (`T::kClassName`), so a factory and a lookup always agree on the name.
//
// A missing table class, a language without a table or an id out of range is
// no error: the C-text lookups answer null and `GetResString` answers
// `kMissingResourceText`. Texts are Windows-1252 bytes. Not thread-safe:
// registration runs in static initialisation, lookups on the caller's thread.
// Not for printf-style formatting: only "%s" markers are filled here.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/language.h"

// The answer of `GetResString` when no text exists for the id.
inline constexpr const char* kMissingResourceText = " [MISSING RESOURCE TEXT] ";

// The texts of one language of one table class.
class CResTextsAbs {
public:
    virtual ~CResTextsAbs();
    // The text of `id`, or null when id < 0 or id >= the table's count.
    virtual const char* GetText(int id) const = 0;
};

class CResTexts;

namespace resstring {

// The text of `id` in a constant language array, or null outside it.
template <std::size_t N>
const char* TextAt(const char* const (&texts)[N], int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < N ? texts[id] : nullptr;
}

// What the factory list knows of one table class.
class CResStringFactoryAbs {
public:
    CResStringFactoryAbs() = default;
    CResStringFactoryAbs(const CResStringFactoryAbs&) = delete;
    CResStringFactoryAbs& operator=(const CResStringFactoryAbs&) = delete;

    // The class-name constant of the table class served; lookups compare it.
    virtual const char* GetTableClassName() const = 0;
    // A display name of the table; null when it has none.
    virtual const char* GetTableName() const;
    // The text of `id` in the current language, or null.
    virtual const char* GetString(int id) const = 0;
    // The table object.
    virtual CResTexts* GetTexts() = 0;
    virtual ~CResStringFactoryAbs();
};

// One link of the factory list. Constructing it puts its factory at the
// front of the list; destroying it takes it out again.
class CResStringFactoryNode {
public:
    explicit CResStringFactoryNode(CResStringFactoryAbs& factory);
    CResStringFactoryNode(const CResStringFactoryNode&) = delete;
    CResStringFactoryNode& operator=(const CResStringFactoryNode&) = delete;
    virtual ~CResStringFactoryNode();

    CResStringFactoryAbs& GetFactory() const { return *m_factory; }
    CResStringFactoryNode* GetNext() const { return m_next; }

private:
    CResStringFactoryAbs* m_factory;  // the factory this link stands for; outlives the link
    CResStringFactoryNode* m_next;    // the link registered before this one, or null
};

// The front of the factory list (the table registered last), or null.
CResStringFactoryNode* FirstFactoryNode();

// The first registered factory whose table class name equals `className`
// byte for byte, or null.
CResStringFactoryAbs* FindFactory(const char* className);

}  // namespace resstring

// Base of every table class: the language tables of one class, owned here.
class CResTexts : public resstring::CResStringFactoryAbs {
public:
    // `className` is the table class's name constant; it must outlive the table.
    explicit CResTexts(const char* className);
    ~CResTexts() override;

    const char* GetTableClassName() const override;
    // The text of `id` in the current language; null when this table holds
    // no table for that language or the id is out of range.
    const char* GetString(int id) const override;

    // Changes the current language of the whole process, unchecked.
    virtual void SetLanguage(ELanguage language);
    // "German", "French" or "Latvian" (exact, case-sensitive) select that
    // language when this table holds it; any other text selects English.
    virtual void SetLanguage(const std::string& language);

    // Stores the table of one language; a table stored before for the same
    // language is destroyed.
    void Insert(ELanguage language, std::unique_ptr<CResTextsAbs> texts);

private:
    const char* m_className;                                      // static constant
    std::map<ELanguage, std::unique_ptr<CResTextsAbs>> m_tables;  // owned language tables
};

namespace resstring {

// The one static factory of table class T; T has a default constructor and a
// `static constexpr const char* kClassName`.
template <typename T>
class CResStringFactory final : public CResStringFactoryAbs {
public:
    CResStringFactory() : m_node(*this) {}

    const char* GetTableClassName() const override { return T::kClassName; }
    const char* GetTableName() const override { return T::kClassName; }
    const char* GetString(int id) const override { return m_table.GetString(id); }
    CResTexts* GetTexts() override { return &m_table; }

private:
    T m_table;                     // built before the node links it in
    CResStringFactoryNode m_node;  // destroyed (unlinked) before the table
};

// The text of a lookup, or the missing-text marker for null.
std::string TextOrMissing(const char* text);

// One argument of `GetStringWithParams`: a null pointer ends the list.
inline std::optional<std::string_view> AsParam(const char* text)
{
    if (text == nullptr) return std::nullopt;
    return std::string_view(text);
}
inline std::optional<std::string_view> AsParam(std::string_view text) { return text; }

// Fills the markers with params[0 .. count), stopping at the first absent one.
std::string FillMarkers(const std::string& text, const std::optional<std::string_view>* params,
                        std::size_t count);

}  // namespace resstring

// The text of `id` of table class T in the current language, or null.
template <typename T>
const char* GetResCString(int id)
{
    resstring::CResStringFactoryAbs* factory = resstring::FindFactory(T::kClassName);
    return factory != nullptr ? factory->GetString(id) : nullptr;
}

// The text of `id` of table class T, or `kMissingResourceText`.
template <typename T>
std::string GetResString(int id)
{
    return resstring::TextOrMissing(GetResCString<T>(id));
}

// The registered table object of class T, or null.
template <typename T>
CResTexts* GetResTexts()
{
    resstring::CResStringFactoryAbs* factory = resstring::FindFactory(T::kClassName);
    return factory != nullptr ? factory->GetTexts() : nullptr;
}

// Replaces each "%s" of `text`, in order, by the next of `params` (texts or
// zero-terminated byte texts). Markers left over are dropped; params left
// over are appended without a separator. A null pointer ends the params, as
// if it and everything after it were absent. Other printf markers ("%u",
// "%f") stay as they are.
template <typename... Texts>
std::string GetStringWithParams(const std::string& text, const Texts&... params)
{
    const std::array<std::optional<std::string_view>, sizeof...(Texts)> list{
        resstring::AsParam(params)...};
    return resstring::FillMarkers(text, list.data(), list.size());
}

// `COptions`: the option store, named text values grouped in named sections
// (`COptionSection`). Integers are stored as decimal text, booleans as "1"/"0".
//
// The store's own getters throw for a missing section (its name followed by
// " not found in options") or key (the key followed by " not found"); the
// options classes built on it ask `Exists` first and answer fixed absent
// values instead. The store's setters trim string values and create a
// missing section.
// Invariants: sections are ordered by unsigned byte comparison of their names
// (the order `SerWrite` writes); the dirty flag is false after construction,
// set by `SetName`, by creating a section and by every typed setter, and
// cleared only by `SetDirty(false)`.
// Ownership: the store owns its sections (`GetSection` and `AddNewSection`
// lend pointers), each section its options. Stored form: the name, then a map
// of (name, section). Not a settings file: the engine only reads stores.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "persistence/serobject.h"

class COptionSection;

class COptions : public CSerObject {
public:
    static constexpr char kClassName[] = "COptions";
    static constexpr int16_t kClassVersion = 1;

    COptions();
    explicit COptions(const std::string& name);
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;
    ~COptions() override;

    // Reads or writes the name and the sections; the dirty flag stays as it was.
    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    virtual std::string GetName() const;
    // Also marks the store dirty when the name does not change.
    virtual void SetName(const std::string& name);
    virtual bool IsName(const std::string& name) const;
    // Stores the class's defaults; the plain store has none.
    virtual void SetDefaults();
    virtual void SetDirty(bool dirty);
    virtual bool GetDirty() const;

    // Deletes every section; the name stays.
    void Clear();
    // Exchanges sections and names; each store keeps its dirty flag.
    void swap(COptions& other);

    // The named section, created (and the store marked dirty) when absent.
    COptionSection* GetSection(const std::string& section);
    // A new empty section; an existing name throws "Detected a duplicate section".
    COptionSection* AddNewSection(const std::string& section);

    std::string GetAsString(const std::string& section, const std::string& key) const;
    int32_t GetAsInt(const std::string& section, const std::string& key) const;
    bool GetAsBool(const std::string& section, const std::string& key) const;

    // Each marks the store dirty first, even when it then fails.
    // The value is stored without leading and trailing blanks, tabs, CRs and LFs.
    void SetFromString(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& comment);
    void SetFromInt(const std::string& section, const std::string& key, int32_t value);
    void SetFromBool(const std::string& section, const std::string& key, bool value);

    // Removes one option; false when the section or the key is absent. A
    // section that becomes empty stays.
    bool Erase(const std::string& section, const std::string& key);
    // Whether the section and its key are present; creates nothing.
    bool Exists(const std::string& section, const std::string& key) const;

protected:
    // Whether the named section is present; creates nothing.
    bool HasSection(const std::string& section) const;

private:
    const COptionSection& Find(const std::string& section) const;

    std::map<std::string, COptionSection*> m_sections;  // name -> section, owned
    std::string m_name;                                 // the store's name
    bool m_dirty = false;                               // changed since the last SetDirty(false)
};

// `COptionSection`: one named section of an option store, a map from option
// key to option.
//
// An option is a `CScript` whose name is its key, whose text is the value and
// whose comment is the option's comment. Values are texts; integers are read
// with the C library's `atol` rule and written as decimal text, booleans as
// "1" and "0" (any non-zero integer reads true).
// Invariants: keys compare byte by byte, case-sensitively, and the map is
// ordered by unsigned byte comparison (the order `SerWrite` writes). An
// option this section creates carries its key as its name; options read from
// a stream keep their stored keys, and every lookup uses the key.
// Ownership: the section owns its option objects; the store owns the section.
// Stored form: the name, then the options as a map of (key, `CScript`).
// Not for typed defaults: a missing key is an error here; the options classes
// answer their own absent values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "persistence/serobject.h"

class CScript;

class COptionSection : public CSerObject {
public:
    static constexpr char kClassName[] = "COptionSection";
    static constexpr int16_t kClassVersion = 1;

    COptionSection();
    explicit COptionSection(const std::string& name);
    COptionSection(const COptionSection&) = delete;
    COptionSection& operator=(const COptionSection&) = delete;
    ~COptionSection() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    virtual std::string GetName() const;
    virtual void SetName(const std::string& name);
    virtual bool IsName(const std::string& name) const;

    // Replaces text and comment of an existing option (the same object stays),
    // else adds one.
    void Set(const std::string& key, const std::string& text, const std::string& comment);
    // Adds a new option; an existing key throws "Detected a duplicate option"
    // and keeps its option.
    void Add(const std::string& key, const std::string& text, const std::string& comment);
    // Whether an option of that key exists.
    bool Exists(const std::string& key) const;

    // A missing key throws `CWhatError` with the key followed by " not found".
    std::string GetAsString(const std::string& key) const;
    int32_t GetAsInt(const std::string& key) const;
    bool GetAsBool(const std::string& key) const;

    // `Set` with the value as given (no trimming).
    void SetFromString(const std::string& key, const std::string& value,
                       const std::string& comment);
    // `Set` with the decimal text or "1"/"0" and an empty comment.
    void SetFromInt(const std::string& key, int32_t value);
    void SetFromBool(const std::string& key, bool value);
    // Removes the option and deletes it; false when the key is absent.
    bool Erase(const std::string& key);

private:
    const CScript& Find(const std::string& key) const;

    std::map<std::string, CScript*> m_options;  // key -> option, owned
    std::string m_name;                         // the section's name
};
